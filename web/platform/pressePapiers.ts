// Copying text: the Clipboard API where the page may use it, else a hidden text area and the copy
// command (a phone on the bar's Wi-Fi reaches the page over plain HTTP, without the Clipboard API).

export async function copierTexte(texte: string, doc: Document = document): Promise<boolean> {
  const presse = typeof navigator !== 'undefined' ? navigator.clipboard : undefined;
  if (presse && typeof presse.writeText === 'function') {
    try {
      await presse.writeText(texte);
      return true;
    } catch {
      // Refused (no permission, page not focused): the fallback below may still work.
    }
  }
  const zone = doc.createElement('textarea');
  zone.value = texte;
  zone.setAttribute('readonly', '');
  zone.style.position = 'fixed';
  zone.style.top = '0';
  zone.style.opacity = '0';
  doc.body.appendChild(zone);
  zone.select();
  let ok = false;
  try {
    ok = doc.execCommand('copy');
  } catch {
    ok = false;
  }
  zone.remove();
  return ok;
}
