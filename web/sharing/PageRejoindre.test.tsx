import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { calculerEmpreinte } from '../access/comptes';
import { creerApiEquipe, type Fetch } from './apiEquipe';
import { PageRejoindre } from './PageRejoindre';
import { stockagesMemoire } from '../test/serveur';

const SEL = '00112233445566778899aabbccddeeff';

/** A fake server answering each path with the given body; every request is kept. */
function serveur(reponses: Record<string, unknown>) {
  const requetes: { adresse: string; corps: Record<string, unknown> }[] = [];
  const fetch: Fetch = async (adresse, init = {}) => {
    requetes.push({ adresse, corps: typeof init.body === 'string' ? JSON.parse(init.body) : {} });
    const corps = reponses[adresse.split('?')[0]];
    if (corps instanceof Error) throw corps;
    return new Response(JSON.stringify(corps), { status: 200, headers: { 'Content-Type': 'application/json' } });
  };
  return { requetes, client: creerApiEquipe({ fetch, stockages: stockagesMemoire() }) };
}

const CONNEXION = { ok: true, token: 'jeton', compte: { identifiant: 'awa' }, structure: {}, revision: 3 };

function afficher(reponses: Record<string, unknown>, props: { codeInvitation?: string; messageInitial?: string; nomStructure?: string } = {}) {
  const s = serveur(reponses);
  const surConnecte = vi.fn();
  render(
    <PageRejoindre
      nomStructure={props.nomStructure ?? 'Maquis Chez Awa'}
      codeInvitation={props.codeInvitation ?? ''}
      messageInitial={props.messageInitial ?? ''}
      client={s.client}
      surConnecte={surConnecte}
      etiquette="Téléphone / Tablette Android"
    />,
  );
  return { ...s, surConnecte };
}

const taper = (libelle: string, texte: string) => userEvent.type(screen.getByLabelText(libelle), texte);

describe('invitation code', () => {
  it('validates the code of the address, then a first access refuses a new PIN equal to the initial one before any sign-in request', async () => {
    const { requetes, surConnecte } = afficher(
      {
        '/api/wifi/rejoindre': { ok: true, identifiant: 'awa', nom_complet: 'Awa Diallo', role: 'operateur', premier_acces: true, a_mot_de_passe: true, sel_hex: SEL },
        '/api/wifi/login': CONNEXION,
      },
      { codeInvitation: 'ab12-34c56789' },
    );
    expect(screen.getByRole('heading')).toHaveTextContent("Rejoindre l'équipe");
    expect(screen.getByLabelText("Code d'invitation à 6 chiffres *")).toHaveValue('123456');
    await userEvent.click(screen.getByRole('button', { name: "Valider le code d'invitation" }));

    expect(await screen.findByRole('status')).toHaveTextContent(
      'Invitation validée pour Awa Diallo. Connectez-vous et personnalisez immédiatement votre mot de passe et votre PIN.',
    );
    expect(requetes[0].corps).toEqual({ code: '123456', device_label: 'Téléphone / Tablette Android' });
    expect(screen.getByRole('heading')).toHaveTextContent('Connexion collaborateur');
    expect(screen.getByText('Collaborateur : Awa Diallo')).toBeInTheDocument();
    expect(screen.getByLabelText('Identifiant collaborateur *')).toHaveAttribute('readonly');
    expect(screen.getByText('Premier accès — Personnalisation obligatoire')).toBeInTheDocument();

    await taper('Mot de passe initial (remis par le Propriétaire) *', 'initial1');
    await taper('Code PIN initial à 6 chiffres *', '111111');
    await taper('Nouveau mot de passe personnel (6+ car.) *', 'nouveau1');
    await taper('Confirmer le nouveau mot de passe *', 'nouveau1');
    await taper('Nouveau PIN (6 chiffres) *', '111111');
    await taper('Confirmer le nouveau PIN *', '111111');
    await userEvent.click(screen.getByRole('button', { name: "Enregistrer mes accès et ouvrir l'application" }));
    expect(screen.getByRole('alert')).toHaveTextContent('Choisissez un PIN personnel différent du PIN initial.');
    expect(requetes).toHaveLength(1);

    await userEvent.clear(screen.getByLabelText('Nouveau PIN (6 chiffres) *'));
    await userEvent.clear(screen.getByLabelText('Confirmer le nouveau PIN *'));
    await taper('Nouveau PIN (6 chiffres) *', '222222');
    await taper('Confirmer le nouveau PIN *', '222222');
    await userEvent.click(screen.getByRole('button', { name: "Enregistrer mes accès et ouvrir l'application" }));
    expect(screen.getByRole('button', { name: 'Authentification sécurisée...' })).toBeDisabled();
    await waitFor(() => expect(surConnecte).toHaveBeenCalledWith(CONNEXION, '123456'), { timeout: 10000 });

    const login = requetes[1].corps;
    expect(login).toMatchObject({
      identifiant: 'awa',
      code_invite: '123456',
      pin_hash_hex: await calculerEmpreinte('111111', SEL),
      mot_de_passe_hash_hex: await calculerEmpreinte('initial1', SEL),
      device_label: 'Téléphone / Tablette Android',
    });
    const nouveauSel = login.nouveau_sel_hex as string;
    expect(nouveauSel).toMatch(/^[0-9a-f]{32}$/);
    expect(nouveauSel).not.toBe(SEL);
    expect(login.nouveau_pin_hash_hex).toBe(await calculerEmpreinte('222222', nouveauSel));
    expect(login.nouveau_mdp_hash_hex).toBe(await calculerEmpreinte('nouveau1', nouveauSel));
  }, 20000);

  it.each([
    ['a short code', '12345', {}, "Saisissez le code d'invitation à 6 chiffres fourni par le Propriétaire.", 0],
    ['a refused code', '123456', { ok: false, erreur: 'Cette invitation a déjà été utilisée.' }, 'Cette invitation a déjà été utilisée.', 1],
    ['an answer without salt', '123456', { ok: true, identifiant: 'awa' }, "Code d'invitation refusé par l'appareil maître.", 1],
    ['an unreachable principal', '123456', new TypeError('Failed to fetch'), "Impossible de joindre l'appareil maître sur le réseau Wi-Fi local.", 1],
  ])('shows %s and stays on the tab', async (_cas, code, reponse, message, nombreRequetes) => {
    const { requetes } = afficher({ '/api/wifi/rejoindre': reponse }, { codeInvitation: code, messageInitial: 'Session révoquée par le Propriétaire.', nomStructure: '' });
    expect(screen.getByRole('alert')).toHaveTextContent('Session révoquée par le Propriétaire.');
    expect(screen.getByText("VELMOR Kadro Pro · Réseau Wi-Fi local de l'équipe")).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: "Valider le code d'invitation" }));
    expect(await screen.findByRole('alert')).toHaveTextContent(message);
    expect(requetes).toHaveLength(nombreRequetes);
    expect(screen.getByRole('heading')).toHaveTextContent("Rejoindre l'équipe");
  });
});

describe('direct sign-in', () => {
  it('asks for the salt first with the identifier trimmed and lower-cased', async () => {
    const { requetes, surConnecte } = afficher({
      '/api/wifi/salt': { ok: true, sel_hex: SEL, a_mot_de_passe: true, premier_acces: false },
      '/api/wifi/login': CONNEXION,
    });
    await userEvent.click(screen.getByRole('tab', { name: 'Connexion directe' }));
    await taper('Identifiant collaborateur *', '  Awa.Diallo ');
    await taper('Mot de passe personnel *', 'secret12');
    await taper('Code PIN personnel à 6 chiffres *', '482915');
    await userEvent.click(screen.getByRole('button', { name: "Se connecter à l'équipe" }));
    await waitFor(() => expect(surConnecte).toHaveBeenCalled(), { timeout: 10000 });
    expect(requetes.map((r) => r.adresse)).toEqual(['/api/wifi/salt?identifiant=awa.diallo', '/api/wifi/login']);
    expect(requetes[1].corps).toMatchObject({
      identifiant: 'awa.diallo',
      code_invite: '',
      pin_hash_hex: await calculerEmpreinte('482915', SEL),
      nouveau_sel_hex: '',
      nouveau_pin_hash_hex: '',
      nouveau_mdp_hash_hex: '',
    });
  }, 20000);

  it('stops to show the first-access box when the salt answer reveals one', async () => {
    const { requetes } = afficher({ '/api/wifi/salt': { ok: true, sel_hex: SEL, a_mot_de_passe: true, premier_acces: true } });
    await userEvent.click(screen.getByRole('tab', { name: 'Connexion directe' }));
    await taper('Identifiant collaborateur *', 'awa');
    await taper('Mot de passe personnel *', 'initial1');
    await taper('Code PIN personnel à 6 chiffres *', '111111');
    await userEvent.click(screen.getByRole('button', { name: "Se connecter à l'équipe" }));
    expect(await screen.findByRole('status')).toHaveTextContent(
      'Premier accès détecté : définissez votre nouveau mot de passe personnel et votre nouveau PIN à 6 chiffres ci-dessous.',
    );
    expect(screen.getByLabelText('Nouveau PIN (6 chiffres) *')).toBeInTheDocument();
    expect(screen.getByLabelText('Mot de passe initial (remis par le Propriétaire) *')).toHaveValue('initial1');
    expect(requetes).toHaveLength(1);
  });
});

describe('work the phone still holds', () => {
  const op = (auteur: string, n: number) => ({ op_uuid: `${auteur}-${n}`, type: 'upsert' as const, table: 'carte_boissons', record: { id: `${n}` }, cree_le: '', auteur });

  it('shows the count for every account, opens the sign-in for the last one, and drops an account’s work only once confirmed', async () => {
    const onAbandonner = vi.fn();
    const s = serveur({});
    render(
      <PageRejoindre
        nomStructure=""
        codeInvitation=""
        messageInitial="Session expirée pendant la coupure du Wi-Fi : reconnectez-vous, vos 2 opérations seront envoyées."
        client={s.client}
        surConnecte={vi.fn()}
        file={[op('awa', 1), op('paul', 2), op('awa', 3)]}
        identifiantInitial="awa"
        onAbandonner={onAbandonner}
      />,
    );
    expect(screen.getByText('3 opération(s) non envoyée(s) sur ce téléphone')).toBeTruthy();
    expect(screen.getByRole('tab', { name: 'Connexion directe' }).getAttribute('aria-selected')).toBe('true');
    expect((screen.getByLabelText('Identifiant collaborateur *') as HTMLInputElement).value).toBe('awa');
    const paul = screen.getByText(/paul : 1 opération/).closest('li')!;
    await userEvent.click(paul.querySelector('button')!);
    expect(onAbandonner).not.toHaveBeenCalled();
    await userEvent.click(screen.getByRole('button', { name: "Confirmer l'abandon de 1 opération(s)" }));
    expect(onAbandonner).toHaveBeenCalledWith('paul');
  });

  it('opens the sign-in the waiter used last, not the invitation tab with the code she already spent', async () => {
    render(
      <PageRejoindre
        nomStructure=""
        codeInvitation="123456"
        messageInitial=""
        client={serveur({}).client}
        surConnecte={vi.fn()}
        identifiantInitial="awa"
        codeUtilise="123456"
      />,
    );
    expect(screen.getByRole('tab', { name: 'Connexion directe' })).toHaveAttribute('aria-selected', 'true');
    expect(screen.getByLabelText('Identifiant collaborateur *')).toHaveValue('awa');
    await userEvent.click(screen.getByRole('tab', { name: "Code d'invitation (15 min)" }));
    expect(screen.getByLabelText("Code d'invitation à 6 chiffres *")).toHaveValue('');
  });

  it('says nothing when the queue is empty', () => {
    afficher({});
    expect(screen.queryByText(/non envoyée/)).toBeNull();
  });
});
