// Bench page: the home screen's evening figures over 10,000 bills held in memory (as after the
// read), computed alone, then computed and painted; beside the same section with empty registers.
import type { Valeurs } from '../../web/engine/modele';
import { ADDITIONS, ARTICLES, chiffresAccueil, HABITUES, jourDecale, modesReglement, type Registres } from '../../web/rapports/soiree';
import { peindreSoiree } from './peinture';

const maintenant = new Date();
const modes = modesReglement();

function registres(n: number): Registres {
  const additions: Valeurs[] = Array.from({ length: n }, (_, i) => ({
    id: `b${i}`,
    numero_ticket: `TAB-2026-${String(i).padStart(5, '0')}`,
    date_vente: jourDecale(maintenant, -(i % 60)),
    client_nom: `Client ${i % 400}`,
    mode_reglement: modes[i % modes.length],
    montant_total: 1000 + (i % 50) * 500,
    montant_verse: 1000 + (i % 50) * 400,
    reste_a_payer: (i % 50) * 100,
    statut: i % 17 ? 'Payé' : 'Annulé',
    est_formation: i % 101 === 0,
  }));
  const habitues: Valeurs[] = Array.from({ length: 400 }, (_, i) => ({
    id: `h${i}`, nom_complet: `Client ${i}`, plafond_ardoise: 20000, reste_a_payer: (i * 137) % 30000,
  }));
  const articles: Valeurs[] = Array.from({ length: 300 }, (_, i) => ({
    id: `a${i}`, quantite_stock: i % 40, seuil_alerte: 5, statut: 'Disponible',
  }));
  return { [ADDITIONS.table]: additions, [HABITUES.table]: habitues, [ARTICLES.table]: articles };
}

const pleins = registres(10000);
const vides: Registres = {};

(window as unknown as { __bench: unknown }).__bench = {
  calcul: () => {
    const t0 = performance.now();
    chiffresAccueil(pleins, new Date());
    return performance.now() - t0;
  },
  peinture: (vide: boolean) => peindreSoiree(vide ? vides : pleins),
};
