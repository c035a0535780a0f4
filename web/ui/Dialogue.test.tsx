import { cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState, type ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { DialogueSuppression } from '../registres/Dialogue';
import { Dialogue } from './Dialogue';
import { DialogueNonEnregistre } from './DialogueNonEnregistre';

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
        <Dialogue titre="Certificat" nom="Titre officiel VELMOR" onFermer={f}>
          <button type="button" onClick={f}>
            Fermer
          </button>
          <p>Certificat</p>
          <button type="button">Télécharger en PDF officiel</button>
        </Dialogue>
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

  it.each([
    ['without a field, closes', <p>Texte</p>, 1],
    ['holding a field, stays (typed values are kept)', <input aria-label="Montant" />, 0],
  ])('a press on the backdrop of a dialog %s', async (_nom, contenu, fermetures) => {
    const onFermer = vi.fn();
    render(
      <Dialogue titre="Titre" onFermer={onFermer}>
        {contenu}
      </Dialogue>,
    );
    const boite = screen.getByRole('dialog', { name: 'Titre' });
    await userEvent.pointer({ keys: '[MouseLeft]', target: boite });
    expect(onFermer).not.toHaveBeenCalled();
    await userEvent.pointer({ keys: '[MouseLeft]', target: boite.parentElement! });
    expect(onFermer).toHaveBeenCalledTimes(fermetures);
  });
});

describe('the unsaved-changes question', () => {
  it.each([
    ['from the form, which can save', true, 'dialog', ['Continuer la saisie', 'Abandonner', 'Enregistrer'], /^Vous avez commencé/],
    ['from a menu move, which cannot', false, 'alertdialog', ['Continuer la saisie', 'Quitter sans enregistrer'], /^Un formulaire en cours/],
  ] as const)('asked %s', (_nom, sauvable, role, boutons, texte) => {
    render(<DialogueNonEnregistre onContinuer={vi.fn()} onQuitter={vi.fn()} onEnregistrer={sauvable ? vi.fn() : undefined} />);
    const d = screen.getByRole(role, { name: 'Modifications non enregistrées' });
    expect(d).toHaveAccessibleDescription(texte);
    expect(screen.getAllByRole('button').map((b) => b.textContent)).toEqual(boutons);
    expect(screen.getByRole('button', { name: 'Continuer la saisie' })).toHaveFocus();
  });
});
