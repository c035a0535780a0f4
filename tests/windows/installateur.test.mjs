// The installer built by makensis: a silent install under Wine puts the program, its
// uninstaller and the shortcuts in place; the uninstaller removes them and leaves the data.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { INSTALLATEUR, attendreWineserver, environnementWine, wine } from './outils.mjs';

describe('the Windows installer', () => {
  test('silent install, shortcuts, uninstall that keeps the data folder', () => {
    assert.ok(existsSync(INSTALLATEUR), `${INSTALLATEUR} manquant`);
    const c = join(environnementWine().WINEPREFIX, 'drive_c');
    const programme = join(c, 'Program Files', 'VELMOR Kadro Pro');
    const menu = join(c, 'ProgramData', 'Microsoft', 'Windows', 'Start Menu', 'Programs', 'VELMOR Kadro Pro');
    const bureau = join(c, 'users', 'Public', 'Desktop', 'VELMOR Kadro Pro.lnk');
    const donnees = join(c, 'users', process.env.USER ?? 'root', 'AppData', 'Local', 'velmor-kadro-pro');

    wine(INSTALLATEUR, ['/S']);
    attendreWineserver();
    for (const chemin of [
      join(programme, 'velmor-kadro-pro.exe'),
      join(programme, 'Desinstaller.exe'),
      join(menu, 'VELMOR Kadro Pro.lnk'),
      join(menu, 'Désinstaller VELMOR Kadro Pro.lnk'),
      bureau,
    ])
      assert.ok(existsSync(chemin), chemin);

    mkdirSync(donnees, { recursive: true });
    writeFileSync(join(donnees, 'garde.txt'), 'données du bar');
    wine(join(programme, 'Desinstaller.exe'), ['/S']);
    // The uninstaller hands over to a copy of itself and returns at once.
    attendreWineserver();
    for (const chemin of [join(programme, 'velmor-kadro-pro.exe'), join(menu, 'VELMOR Kadro Pro.lnk'), bureau]) assert.ok(!existsSync(chemin), chemin);
    assert.ok(existsSync(join(donnees, 'garde.txt')));
  });
});
