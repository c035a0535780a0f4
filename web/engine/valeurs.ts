// Dates, numbers and amounts as the user sees and types them.

const deuxChiffres = (n: number) => String(n).padStart(2, '0');

/** Today's local date as JJ/MM/AAAA. */
export function aujourdhui(): string {
  const d = new Date();
  return `${deuxChiffres(d.getDate())}/${deuxChiffres(d.getMonth() + 1)}/${d.getFullYear()}`;
}
