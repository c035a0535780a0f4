// What the offline guide says of each register, read from its module definition.
import { catalogue } from '../../engine/catalogue';
import type { DefinitionModule } from '../../engine/modele';
import { premierDocument } from '../formation/questions';

export const SUJET_DEMARRAGE = 'demarrage';

export const sujetsAide = (): string[] => [SUJET_DEMARRAGE, ...catalogue.map((m) => m.id)];

export const documentAssocie = (m: DefinitionModule): string => premierDocument(m) ?? 'Document A4';

/** The required fields, or the first four when none is required. */
export function champsAVoir(m: DefinitionModule): string[] {
  const obligatoires = m.champs.filter((c) => c.obligatoire);
  return (obligatoires.length > 0 ? obligatoires : m.champs.slice(0, 4)).map((c) => c.libelle);
}
