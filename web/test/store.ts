// Each test starts from an empty database.
import { db } from '../store/base';

export async function baseVide(): Promise<void> {
  db.close();
  await db.delete();
  await db.open();
}
