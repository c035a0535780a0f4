import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { lireEtatWifi, lireTirage } from './hoteWifi';
import { AvisAdressePartage, PanneauPartage } from './PanneauPartage';

const actif = { actif: true, ip: '192.168.1.20', port: 47820, url_base: 'http://192.168.1.20:47820', sessions: [], revision: 3 };

function afficher(statut: unknown) {
  return render(<PanneauPartage etat={lireEtatWifi(statut)} enCours={false} onBasculer={() => {}} onRevoquer={() => {}} />);
}

describe('the sharing card', () => {
  it('lists the addresses that tried wrong invitation codes, latest first as the server sends them', () => {
    const tentatives = [
      { adresse: '192.168.1.66', echecs: 10, refusees: 4, derniere_ms: new Date(2026, 11, 13, 21, 5, 9).getTime() },
      { adresse: '192.168.1.23', echecs: 1, refusees: 0, derniere_ms: new Date(2026, 11, 13, 20, 0, 0).getTime() },
      { echecs: 3 },
    ];
    const { container } = afficher({ ...actif, tentatives_code: tentatives });
    screen.getByText("Codes d'invitation erronés sur le réseau (2 adresses)");
    const lignes = [...container.querySelectorAll('.velmor-tentatives-code tbody tr')].map((l) => l.textContent);
    expect(lignes).toEqual(['192.168.1.6610421:05:09', '192.168.1.231020:00:00']);
  });

  it('shows nothing of the kind when nobody guessed or the server does not count attempts', () => {
    afficher({ ...actif, tentatives_code: [] });
    expect(screen.queryByText(/Codes d'invitation erronés/)).toBeNull();
    afficher(actif);
    expect(screen.queryByText(/Codes d'invitation erronés/)).toBeNull();
    expect(lireTirage({ mutations: [] }).tentatives_code).toBeUndefined();
  });

  it('tells the owner that sharing left its port, with the new address and its QR code', () => {
    afficher({ ...actif, port: 47821, url_base: 'http://192.168.1.20:47821', port_occupe: 47820 });
    expect(screen.getByRole('alert').textContent).toContain(
      'Le port 47820 est occupé : le partage Wi-Fi écoute maintenant sur http://192.168.1.20:47821. Les téléphones doivent rescanner le code QR.',
    );
    const qr = screen.getByRole('img', { name: 'QR Code du partage Wi-Fi http://192.168.1.20:47821' });
    expect(qr.getAttribute('src')).toMatch(/^data:image\/svg\+xml/);
  });

  it.each([
    ['on the port it asked for', actif],
    ['stopped since', { ...actif, actif: false, port_occupe: 47820 }],
    ['with a stray port field', { ...actif, port_occupe: 'x' }],
  ])('says nothing of the address when sharing runs %s', (_cas, statut) => {
    afficher(statut);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('says why sharing did not come back', () => {
    render(<AvisAdressePartage etat={{ ...lireEtatWifi({ actif: false }), echec_reprise: "Le partage Wi-Fi n'a pas pu reprendre (panne) : relancez-le depuis Équipe & Wi-Fi." }} />);
    screen.getByText("Le partage Wi-Fi n'a pas pu reprendre (panne) : relancez-le depuis Équipe & Wi-Fi.");
  });
});
