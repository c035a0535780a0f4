// Saving the organisation profile: the stored setting and its journal entry go together.
import { db, ecrireParametre } from '../store/base';
import { journaliser } from '../store/journal';
import { texteOuVide } from '../texte';
import type { Structure } from './structure';

export const CONFIRMATION_STRUCTURE = 'Identité et préférences documentaires enregistrées.';

export async function enregistrerStructure(structure: Structure, utilisateur: string): Promise<void> {
  await db.transaction('rw', db.parametres, db.journal, async () => {
    await ecrireParametre('structure', structure);
    await journaliser(utilisateur || 'proprietaire', 'MAJ_PARAMETRES', 'structure', texteOuVide(structure.nomOrganisme));
  });
}
