import { useState } from 'react';
import { fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { ChampDate } from './ChampDate';
import { aujourdhui } from '../engine/valeurs';

const OBLIGATOIRE = 'La date est obligatoire (format JJ/MM/AAAA).';
const JOUR = 'Le jour doit être compris entre 01 et 31.';

function Harnais({
  initiale = '',
  obligatoire = true,
  erreurExterne,
  espion,
}: {
  initiale?: string;
  obligatoire?: boolean;
  erreurExterne?: string;
  espion?: (t: string) => void;
}) {
  const [valeur, setValeur] = useState(initiale);
  return (
    <div>
      <ChampDate
        identifiant="date_vente"
        libelle="Date vente"
        obligatoire={obligatoire}
        valeur={valeur}
        erreurExterne={erreurExterne}
        onChange={(t) => {
          setValeur(t);
          espion?.(t);
        }}
      />
      <button type="button">Ailleurs</button>
    </div>
  );
}

const saisie = () => screen.getByRole('textbox') as HTMLInputElement;
const popover = () => document.querySelector('.velmor-cal-popover') as HTMLElement | null;
const systeme = () => document.querySelector('input[type="date"]') as HTMLInputElement;
const ouvrir = (user: ReturnType<typeof userEvent.setup>) =>
  user.click(screen.getByRole('button', { name: 'Ouvrir le calendrier pour Date vente' }));

describe('date field input', () => {
  it('is a masked numeric text input labelled with " *" when required', () => {
    render(<Harnais />);
    const input = screen.getByLabelText('Date vente *');
    expect(input).toHaveAttribute('inputmode', 'numeric');
    expect(input).toHaveAttribute('maxlength', '10');
    expect(input).toHaveAttribute('placeholder', 'JJ/MM/AAAA');
    expect(input).toHaveAttribute('autocomplete', 'off');
    expect(screen.getByRole('button', { name: 'Ouvrir le calendrier pour Date vente' })).toHaveAttribute(
      'title',
      'Choisir dans le calendrier (sélection directe année / décennie)',
    );
  });

  it('masks each keystroke and reports the masked text', async () => {
    const user = userEvent.setup();
    const espion = vi.fn();
    render(<Harnais espion={espion} />);
    await user.type(saisie(), '20112026');
    expect(espion.mock.calls.map((c) => c[0])).toEqual([
      '2', '20', '20/1', '20/11', '20/11/2', '20/11/20', '20/11/202', '20/11/2026',
    ]);
    expect(saisie()).toHaveValue('20/11/2026');
    expect(saisie()).not.toHaveAttribute('aria-invalid');
  });

  it('shows the day message at the second digit of "32"', async () => {
    const user = userEvent.setup();
    render(<Harnais />);
    await user.type(saisie(), '3');
    expect(screen.queryByText(JOUR)).toBeNull();
    await user.type(saisie(), '2');
    expect(screen.getByText(JOUR)).toBeInTheDocument();
    expect(saisie()).toHaveAttribute('aria-invalid', 'true');
    expect(saisie()).toHaveAccessibleDescription(JOUR);
  });

  it('turns a pasted ISO date into a display date', async () => {
    const user = userEvent.setup();
    render(<Harnais />);
    await user.click(saisie());
    await user.paste('2026-11-20');
    expect(saisie()).toHaveValue('20/11/2026');
  });

  it.each([
    ['', true, OBLIGATOIRE],
    ['', false, null],
    ['31/02/2026', false, "La date 31/02/2026 n'existe pas dans le calendrier."],
    ['20/11', false, 'Format attendu : JJ/MM/AAAA (ex. 20/11/2026).'],
    ['05/06/1905', true, null],
  ])('on leaving %j (required %s) shows %j', async (initiale, obligatoire, message) => {
    const user = userEvent.setup();
    render(<Harnais initiale={initiale} obligatoire={obligatoire} />);
    await user.click(saisie());
    await user.click(screen.getByRole('button', { name: 'Ailleurs' }));
    const erreur = document.querySelector('.velmor-champ-erreur');
    expect(erreur?.textContent ?? null).toBe(message);
  });

  it("shows the form's error unless the field has its own", async () => {
    const user = userEvent.setup();
    render(<Harnais erreurExterne="Erreur du formulaire" />);
    expect(screen.getByText('Erreur du formulaire')).toBeInTheDocument();
    await user.type(saisie(), '32');
    expect(screen.getByText(JOUR)).toBeInTheDocument();
    expect(screen.queryByText('Erreur du formulaire')).toBeNull();
  });

  it('drops its own error when the form replaces the value', () => {
    const props = { identifiant: 'd', libelle: 'Date', obligatoire: true, onChange: vi.fn() };
    const { rerender } = render(<ChampDate {...props} valeur="3" />);
    fireEvent.change(saisie(), { target: { value: '32' } });
    expect(props.onChange).toHaveBeenLastCalledWith('32');
    rerender(<ChampDate {...props} valeur="32" />);
    expect(screen.getByText(JOUR)).toBeInTheDocument();
    rerender(<ChampDate {...props} valeur="01/01/2026" />);
    expect(screen.queryByText(JOUR)).toBeNull();
  });
});

describe('date field segment selection', () => {
  it.each([
    [0, 0, 2],
    [2, 0, 2],
    [3, 3, 5],
    [5, 3, 5],
    [6, 6, 10],
    [10, 6, 10],
  ])('a double click with the caret at %i selects %i–%i', (caret, debut, fin) => {
    render(<Harnais initiale="20/11/2026" />);
    const input = saisie();
    input.setSelectionRange(caret, caret);
    fireEvent.doubleClick(input);
    expect([input.selectionStart, input.selectionEnd]).toEqual([debut, fin]);
  });

  it.each([
    [319, true],
    [320, false],
  ])('a second touch %i ms after the first selects: %s', (ecart, selectionne) => {
    render(<Harnais initiale="20/11/2026" />);
    const input = saisie();
    input.setSelectionRange(4, 4);
    const horloge = vi.spyOn(Date, 'now');
    try {
      horloge.mockReturnValue(10_000);
      fireEvent.touchEnd(input);
      horloge.mockReturnValue(10_000 + ecart);
      fireEvent.touchEnd(input);
    } finally {
      horloge.mockRestore();
    }
    expect([input.selectionStart, input.selectionEnd]).toEqual(selectionne ? [3, 5] : [4, 4]);
  });
});

describe('date field calendar', () => {
  it("opens on the field's month with a Monday-first grid and the day highlighted", async () => {
    const user = userEvent.setup();
    render(<Harnais initiale="20/11/2026" />);
    await ouvrir(user);
    const cal = within(popover()!);
    expect(cal.getByRole('combobox', { name: 'Mois' })).toHaveDisplayValue('Novembre');
    expect(cal.getByRole('combobox', { name: 'Année' })).toHaveDisplayValue('2026');
    const heads = [...popover()!.querySelectorAll('.velmor-cal-entete')].map((e) => e.textContent);
    expect(heads).toEqual(['Lu', 'Ma', 'Me', 'Je', 'Ve', 'Sa', 'Di']);
    // 1 November 2026 is a Sunday: six empty cells before it.
    expect(popover()!.querySelectorAll('.velmor-cal-vide')).toHaveLength(6);
    const jours = popover()!.querySelectorAll('.velmor-cal-jour');
    expect(jours).toHaveLength(30);
    expect(cal.getByRole('button', { name: '20' })).toHaveClass('velmor-cal-jour-choisi');
    expect(popover()!.querySelectorAll('.velmor-cal-jour-choisi')).toHaveLength(1);
    expect(systeme()).toHaveValue('2026-11-20');
    const annees = [...cal.getByRole('combobox', { name: 'Année' }).querySelectorAll('option')];
    expect([annees[0].textContent, annees.at(-1)!.textContent, annees.length]).toEqual(['1920', '2050', 131]);
    expect(
      [...cal.getByRole('combobox', { name: 'Mois' }).querySelectorAll('option')].map((o) => o.textContent),
    ).toEqual([
      'Janvier', 'Février', 'Mars', 'Avril', 'Mai', 'Juin',
      'Juillet', 'Août', 'Septembre', 'Octobre', 'Novembre', 'Décembre',
    ]);
  });

  it('opens on the current month when the value is not a valid date, and toggles', async () => {
    const user = userEvent.setup();
    render(<Harnais initiale="31/02/2026" />);
    await ouvrir(user);
    const [, mm, aaaa] = aujourdhui().split('/');
    const cal = within(popover()!);
    expect(cal.getByRole('combobox', { name: 'Mois' })).toHaveValue(String(Number(mm) - 1));
    expect(cal.getByRole('combobox', { name: 'Année' })).toHaveValue(aaaa);
    expect(popover()!.querySelector('.velmor-cal-jour-choisi')).toBeNull();
    expect(systeme()).toHaveValue('');
    await ouvrir(user);
    expect(popover()).toBeNull();
  });

  it('writes a chosen day zero-padded and closes', async () => {
    const user = userEvent.setup();
    const espion = vi.fn();
    render(<Harnais initiale="20/11/2026" espion={espion} />);
    await ouvrir(user);
    await user.selectOptions(screen.getByRole('combobox', { name: 'Mois' }), 'Février');
    // February 2024 has 29 days; 1 February 2024 is a Thursday.
    await user.selectOptions(screen.getByRole('combobox', { name: 'Année' }), '2024');
    expect(popover()!.querySelectorAll('.velmor-cal-jour')).toHaveLength(29);
    expect(popover()!.querySelectorAll('.velmor-cal-vide')).toHaveLength(3);
    await user.click(within(popover()!).getByRole('button', { name: '5' }));
    expect(espion).toHaveBeenLastCalledWith('05/02/2024');
    expect(saisie()).toHaveValue('05/02/2024');
    expect(systeme()).toHaveValue('2024-02-05');
    expect(popover()).toBeNull();
  });

  it.each([
    ['01/01/1925', 'Reculer de 10 ans', '1920'],
    ['01/01/1935', 'Reculer de 10 ans', '1925'],
    ['01/01/2045', 'Avancer de 10 ans', '2050'],
    ['01/01/2026', 'Avancer de 10 ans', '2036'],
    ['05/06/1905', null, '1920'],
  ])('from %s, %s shows year %s', async (initiale, titre, annee) => {
    const user = userEvent.setup();
    render(<Harnais initiale={initiale} />);
    await ouvrir(user);
    if (titre) await user.click(screen.getByTitle(titre));
    expect(screen.getByRole('combobox', { name: 'Année' })).toHaveValue(annee);
  });

  it('"Aujourd\'hui" writes today and clears the error; "Fermer" closes', async () => {
    const user = userEvent.setup();
    render(<Harnais />);
    await user.type(saisie(), '32');
    await ouvrir(user);
    await user.click(screen.getByRole('button', { name: "Aujourd'hui" }));
    expect(saisie()).toHaveValue(aujourdhui());
    expect(screen.queryByText(JOUR)).toBeNull();
    expect(popover()).toBeNull();
    await ouvrir(user);
    await user.click(screen.getByRole('button', { name: 'Fermer' }));
    expect(popover()).toBeNull();
  });

  it.each([
    ['its picker call', true],
    ['a click', false],
  ])('"Système" opens the hidden date input through %s', async (_, avecPicker) => {
    const user = userEvent.setup();
    render(<Harnais initiale="20/11/2026" />);
    await ouvrir(user);
    const picker = vi.fn();
    const clic = vi.fn();
    Object.defineProperty(systeme(), 'showPicker', { value: avecPicker ? picker : undefined, configurable: true });
    systeme().addEventListener('click', clic);
    await user.click(screen.getByRole('button', { name: 'Système' }));
    expect(screen.getByRole('button', { name: 'Système' })).toHaveAttribute('title', 'Sélecteur système');
    expect([picker.mock.calls.length, clic.mock.calls.length]).toEqual(avecPicker ? [1, 0] : [0, 1]);
  });

  it('writes the date returned by the system picker and closes', async () => {
    const user = userEvent.setup();
    render(<Harnais />);
    await ouvrir(user);
    fireEvent.change(systeme(), { target: { value: '2026-03-07' } });
    expect(saisie()).toHaveValue('07/03/2026');
    expect(popover()).toBeNull();
  });

  it('closes on Escape, which no other handler receives', async () => {
    const user = userEvent.setup();
    const autre = vi.fn();
    window.addEventListener('keydown', autre);
    document.addEventListener('keydown', autre);
    try {
      render(<Harnais />);
      await ouvrir(user);
      await user.keyboard('{Escape}');
      expect(popover()).toBeNull();
      expect(autre).not.toHaveBeenCalled();
      // Once closed, Escape belongs to the others again.
      await user.keyboard('{Escape}');
      expect(autre).toHaveBeenCalled();
    } finally {
      window.removeEventListener('keydown', autre);
      document.removeEventListener('keydown', autre);
    }
  });

  it('closes on a press outside the field but not inside it', async () => {
    const user = userEvent.setup();
    render(<Harnais />);
    await ouvrir(user);
    await user.click(screen.getByRole('combobox', { name: 'Mois' }));
    await user.click(saisie());
    expect(popover()).not.toBeNull();
    await user.click(screen.getByRole('button', { name: 'Ailleurs' }));
    expect(popover()).toBeNull();
  });

  it('closes on the window event "velmor-back-cal"', async () => {
    const user = userEvent.setup();
    render(<Harnais />);
    await ouvrir(user);
    fireEvent(window, new Event('velmor-back-cal'));
    expect(popover()).toBeNull();
  });
});
