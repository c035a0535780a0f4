// Organisation profile: defaults, merge, country table and the first-run assistant's draft.

export interface Structure {
  nomOrganisme: string;
  niveaux: string[];
  paysCode: string;
  devise: string;
  mentionsDroite: string;
  villeSignature: string;
  signataireTitre: string;
  signataireNom: string;
  signataireFonction: string;
  afficherLogo: boolean;
  apposerSignature: boolean;
  apposerCachet: boolean;
  logoDataUrl?: string;
  signatureDataUrl?: string;
  cachetDataUrl?: string;
  [autre: string]: unknown;
}

export interface Pays {
  nom: string;
  code: string;
  indicatif: string;
  devise: string;
  deviseAffichee: string;
}

export const PAYS: readonly Pays[] = [
  { nom: 'Cameroun', code: 'CM', indicatif: '+237', devise: 'XAF', deviseAffichee: 'FCFA' },
  { nom: 'République centrafricaine', code: 'CF', indicatif: '+236', devise: 'XAF', deviseAffichee: 'FCFA' },
  { nom: 'République du Congo', code: 'CG', indicatif: '+242', devise: 'XAF', deviseAffichee: 'FCFA' },
  { nom: 'Gabon', code: 'GA', indicatif: '+241', devise: 'XAF', deviseAffichee: 'FCFA' },
  { nom: 'Tchad', code: 'TD', indicatif: '+235', devise: 'XAF', deviseAffichee: 'FCFA' },
  { nom: 'Bénin', code: 'BJ', indicatif: '+229', devise: 'XOF', deviseAffichee: 'FCFA' },
  { nom: 'Burkina Faso', code: 'BF', indicatif: '+226', devise: 'XOF', deviseAffichee: 'FCFA' },
  { nom: "Côte d'Ivoire", code: 'CI', indicatif: '+225', devise: 'XOF', deviseAffichee: 'FCFA' },
  { nom: 'Mali', code: 'ML', indicatif: '+223', devise: 'XOF', deviseAffichee: 'FCFA' },
  { nom: 'Niger', code: 'NE', indicatif: '+227', devise: 'XOF', deviseAffichee: 'FCFA' },
  { nom: 'Sénégal', code: 'SN', indicatif: '+221', devise: 'XOF', deviseAffichee: 'FCFA' },
  { nom: 'Togo', code: 'TG', indicatif: '+228', devise: 'XOF', deviseAffichee: 'FCFA' },
  { nom: 'République démocratique du Congo', code: 'CD', indicatif: '+243', devise: 'CDF', deviseAffichee: 'CDF' },
];

/** Unknown codes resolve to the Republic of Congo, the default country. */
export function paysParCode(code: unknown): Pays {
  return PAYS.find((p) => p.code === code) ?? PAYS[2];
}

export function libellePays(p: Pays): string {
  return `${p.nom} (${p.indicatif} — ${p.deviseAffichee})`;
}

export function champsDuPays(code: string): Pick<Structure, 'paysCode' | 'devise' | 'mentionsDroite'> {
  const p = paysParCode(code);
  return { paysCode: p.code, devise: p.deviseAffichee, mentionsDroite: `${p.nom}\nDevise : ${p.deviseAffichee} (${p.devise})` };
}

export function structureParDefaut(): Structure {
  return {
    nomOrganisme: 'Mon Entreprise',
    niveaux: [],
    paysCode: 'CG',
    devise: 'FCFA',
    mentionsDroite: 'République du Congo\nDevise : FCFA (XAF)',
    villeSignature: 'Brazzaville',
    signataireTitre: '',
    signataireNom: '',
    signataireFonction: 'Le Responsable',
    afficherLogo: false,
    apposerSignature: false,
    apposerCachet: false,
  };
}

/** Stored fields over the defaults, field by field; unknown extra fields are kept, `null` counts as absent. */
export function fusionnerStructure(stockee: unknown): Structure {
  const base = structureParDefaut();
  if (!stockee || typeof stockee !== 'object' || Array.isArray(stockee)) return base;
  const s = { ...base } as Structure;
  for (const [cle, valeur] of Object.entries(stockee as Record<string, unknown>)) {
    if (valeur !== undefined && valeur !== null) s[cle] = valeur;
  }
  return s;
}

// ---------- first-run assistant ----------

export const CLE_BROUILLON_ASSISTANT = 'velmor-assistant-draft-v1';

/** The assistant's fields that survive a closed page. Never the PIN. */
export interface BrouillonAssistant {
  etape: number;
  identifiant: string;
  nomOrganisme: string;
  paysCode: string;
  villeSignature: string;
  signataireNom: string;
  signataireFonction: string;
}

export function brouillonInitial(): BrouillonAssistant {
  return {
    etape: 1,
    identifiant: 'proprietaire',
    nomOrganisme: '',
    paysCode: 'CG',
    villeSignature: 'Brazzaville',
    signataireNom: '',
    signataireFonction: 'Le Directeur',
  };
}

export function lireBrouillonAssistant(stockage: Storage = localStorage): BrouillonAssistant {
  const b = brouillonInitial();
  let lu: unknown;
  try {
    lu = JSON.parse(stockage.getItem(CLE_BROUILLON_ASSISTANT) ?? 'null');
  } catch {
    return b;
  }
  if (!lu || typeof lu !== 'object') return b;
  const o = lu as Record<string, unknown>;
  if (typeof o.etape === 'number' && (o.etape === 1 || o.etape === 2)) b.etape = o.etape;
  for (const cle of ['identifiant', 'nomOrganisme', 'paysCode', 'villeSignature', 'signataireNom', 'signataireFonction'] as const) {
    if (typeof o[cle] === 'string') b[cle] = o[cle] as string;
  }
  return b;
}

export function ecrireBrouillonAssistant(b: BrouillonAssistant, stockage: Storage = localStorage): void {
  const { etape, identifiant, nomOrganisme, paysCode, villeSignature, signataireNom, signataireFonction } = b;
  try {
    stockage.setItem(
      CLE_BROUILLON_ASSISTANT,
      JSON.stringify({ etape, identifiant, nomOrganisme, paysCode, villeSignature, signataireNom, signataireFonction }),
    );
  } catch {
    /* a lost draft only costs retyping */
  }
}

export function effacerBrouillonAssistant(stockage: Storage = localStorage): void {
  try {
    stockage.removeItem(CLE_BROUILLON_ASSISTANT);
  } catch {
    /* ignored */
  }
}

export type ValidationAssistant = { valide: true } | { valide: false; erreur: string };

export function validerAssistant(identifiant: string, pin: string): ValidationAssistant {
  if (identifiant.trim() === '') return { valide: false, erreur: "L'identifiant Propriétaire est obligatoire." };
  if (!/^[0-9]{6}$/.test(pin)) return { valide: false, erreur: 'Le code PIN doit comporter exactement 6 chiffres.' };
  return { valide: true };
}

export function structureDepuisAssistant(b: BrouillonAssistant): Structure {
  return {
    ...structureParDefaut(),
    nomOrganisme: b.nomOrganisme.trim() || 'Mon Entreprise',
    niveaux: [],
    ...champsDuPays(b.paysCode),
    villeSignature: b.villeSignature.trim() || 'Brazzaville',
    signataireTitre: '',
    signataireNom: b.signataireNom.trim(),
    signataireFonction: b.signataireFonction.trim() || 'Le Responsable',
    afficherLogo: false,
    apposerSignature: false,
    apposerCachet: false,
  };
}
