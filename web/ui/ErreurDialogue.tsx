// The error line of a dialog, announced when it appears; nothing is drawn without a text.
export function ErreurDialogue({ texte }: { texte: string }) {
  return texte ? (
    <p className="velmor-erreur-dialogue" role="alert">
      {texte}
    </p>
  ) : null;
}
