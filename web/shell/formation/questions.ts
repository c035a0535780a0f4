// The five questions of a register, built from its module definition so every register gets its own.
import type { DefinitionModule } from '../../engine/modele';

export interface Question {
  id: string;
  enonce: string;
  options: readonly [string, string, string];
  bonneIndex: number;
}

export const NOMBRE_QUESTIONS = 5;
export const POINTS_PAR_QUESTION = 4;
export const SEUIL_REUSSITE = 14;

/** The right answer of q2: the first required field, else the first field. */
export function champReference(m: DefinitionModule): string {
  return (m.champs.find((c) => c.obligatoire) ?? m.champs[0])?.libelle ?? 'Référence';
}

/** The document q3 and the help topic name: the module's first one, else a generic A4 one. */
export function premierDocument(m: DefinitionModule): string | undefined {
  return m.documents[0]?.nom;
}

export function questionsModule(m: DefinitionModule): Question[] {
  return [
    {
      id: 'q1',
      enonce: `Quel objet métier principal gère le module « ${m.nom} » ?`,
      options: [m.objetCentral, 'Un compte cloud distant', "Un réglage d'imprimante système"],
      bonneIndex: 0,
    },
    {
      id: 'q2',
      enonce: `Lequel de ces champs appartient au formulaire du module « ${m.nom} » ?`,
      options: ['Clé API distante', champReference(m), 'Mot de passe serveur'],
      bonneIndex: 1,
    },
    {
      id: 'q3',
      enonce: 'Quel document officiel ce module permet-il d\'éditer ?',
      options: ['Aucun document', premierDocument(m) ?? `Document ${m.nom} A4`, 'Une page web externe'],
      bonneIndex: 1,
    },
    {
      id: 'q4',
      enonce: 'Où sont enregistrées vos données saisies en mode formation ?',
      options: [
        "Dans un espace d'entraînement isolé qui ne modifie jamais les données réelles",
        "Elles remplacent définitivement les données réelles de l'entreprise",
        'Sur un serveur externe sur Internet',
      ],
      bonneIndex: 0,
    },
    {
      id: 'q5',
      enonce: "Comment utiliser l'application sur le terrain en cas de coupure ou de saisie papier ?",
      options: [
        'Attendre une connexion Internet obligatoire',
        "Imprimer une Fiche vierge depuis la liste puis reporter sans doublon dans l'application",
        'Supprimer la base locale avant chaque saisie',
      ],
      bonneIndex: 1,
    },
  ];
}
