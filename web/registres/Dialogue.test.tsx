import { cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState, type ReactNode } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { CadreDialogue } from '../exchange/CadreDialogue';
import { DialogueSuppression } from './Dialogue';

afterEach(cleanup);

/** A page with a button behind the dialog and the button that opens it. */
function Page({ dialogue }: { dialogue: (fermer: () => void) => ReactNode }) {
  const [ouvert, setOuvert] = useState(false);
  return (
    <>
      <button type="button">Derrière</button>
      <button type="button" onClick={() => setOuvert(true)}>
        Ouvrir
      </button>
      {ouvert && dialogue(() => setOuvert(false))}
    </>
  );
}

describe('modal dialogs and the keyboard', () => {
  it.each([
    ['deletion', (f: () => void) => <DialogueSuppression libelle="cette fiche" enCours={false} onAnnuler={f} onConfirmer={() => undefined} />],
    [
      'certificate',
      (f: () => void) => (
        <CadreDialogue nom="Titre officiel VELMOR" onEchap={f}>
          <button type="button" onClick={f}>
            Fermer
          </button>
          <p>Certificat</p>
          <button type="button">Télécharger en PDF officiel</button>
        </CadreDialogue>
      ),
    ],
  ])('the %s dialog keeps Tab inside, closes with Escape and gives focus back', async (_nom, dialogue) => {
    const u = userEvent.setup();
    render(<Page dialogue={dialogue} />);
    await u.click(screen.getByRole('button', { name: 'Ouvrir' }));
    const boite = screen.getByRole('dialog');
    for (let i = 0; i < 4; i++) {
      await u.tab();
      expect(boite).toContainElement(document.activeElement as HTMLElement);
    }
    await u.tab({ shift: true });
    expect(boite).toContainElement(document.activeElement as HTMLElement);
    // Focus fallen to the page body (a click on the dialog's text) still lets Escape close it.
    (document.activeElement as HTMLElement).blur();
    await u.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByRole('button', { name: 'Ouvrir' })).toHaveFocus();
  });
});
