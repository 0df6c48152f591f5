// A waiter's phone tells what did not go: the map marks a table whose lines were not sent, and the
// table's contents mark a line whose production ticket did not print, naming the sector, until it
// prints. A single tap on a line opens it; a habitual double tap opens it once and does nothing more.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, rmdirSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { startQuorvel, launch, phone, signIn, control, waitTop, dismissMessage } from './lib.mjs';

let server, browser;
before(async () => { server = await startQuorvel(); browser = await launch(); });
after(async () => { await browser?.close(); const r = await server?.stop(); assert.equal(r.code, 0, server.log()); });

async function abreMesa(page, n) {
  await control(page, 'fmapamesas', `teste${n}`).click();
  await waitTop(page, 'fmesa');
}

// From the table's contents to the groups screen, a can of coke added, and "Sair" with the answer.
async function pedeCoca(page, enviar) {
  await control(page, 'fmesa', 'bconfirma').click();
  await waitTop(page, 'ffuncoesmesa');
  await control(page, 'ffuncoesmesa', 'bnovoorcamentom').click();
  await waitTop(page, 'fgrupos');
  await control(page, 'fgrupos', 'UnimButton1').click();
  await waitTop(page, 'fprodutosmesa');
  await control(page, 'fprodutosmesa', 'tdescricao').fill('coca-cola lata');
  const produto = control(page, 'fprodutosmesa', 'grade').locator('li').filter({ hasText: 'COCA-COLA LATA' }).first();
  await produto.click();
  await waitTop(page, 'fquantidadeproduto');
  await control(page, 'fquantidadeproduto', 'bconfirmaqtde').click();
  await waitTop(page, 'fprodutosmesa');
  await control(page, 'fprodutosmesa', 'bsairm').click();
  await waitTop(page, 'fgrupos');
  await control(page, 'fgrupos', 'bsairm').click();
  await page.locator('.q-dialog button', { hasText: enviar ? 'Sim' : 'Não' }).click();
}

const estadoDaLinha = (page) => control(page, 'fmesa', 'grade').locator('li').first().locator('span[class^="q-linha"]');

test('a table with unsent lines is marked on the map, and a line whose ticket failed says so until it prints', async () => {
  // The bar's printer cannot be written: its path is a directory for now.
  mkdirSync(server.printers.BAR);
  const page = await phone(browser);
  await signIn(page, server);
  await control(page, 'fmain', 'bmapamesas').click();
  await waitTop(page, 'fmapamesas');

  await abreMesa(page, 4);
  await pedeCoca(page, false);
  await waitTop(page, 'fmapamesas');
  const tile = control(page, 'fmapamesas', 'teste4');
  await tile.locator('.q-tile-naoenviado').waitFor();
  assert.equal(await tile.locator('.q-tile-naoenviado').innerText(), '1');
  assert.equal(await tile.evaluate((el) => getComputedStyle(el, '::before').content), '"Aberta"');
  assert.match(await tile.locator('.q-tile-tempo').innerText(), /^\d+ min$/);

  await abreMesa(page, 4);
  assert.equal(await estadoDaLinha(page).innerText(), 'Não enviado');
  // One tap on a line opens it.
  await control(page, 'fmesa', 'grade').locator('li').first().tap();
  await waitTop(page, 'feditaritem');
  await page.locator('.q-form[data-form="feditaritem"] .q-close').click();
  await waitTop(page, 'fmesa');
  // A double tap as a browser delivers it: the first tap opens the details, and the second is
  // dropped there, whatever lies under it ("Excluir ítem" would delete this unsent line at once).
  const item = await control(page, 'fmesa', 'grade').locator('li').first().boundingBox();
  const [x, y] = [item.x + item.width / 2, item.y + item.height / 2];
  await page.mouse.click(x, y);
  await waitTop(page, 'feditaritem');
  await page.mouse.move(x, y);
  await page.mouse.down({ clickCount: 2 });
  await page.mouse.up({ clickCount: 2 });
  await page.locator('.q-ignored').waitFor();
  await page.locator('.q-form[data-form="feditaritem"] .q-close').click();
  await waitTop(page, 'fmesa');
  assert.equal(await control(page, 'fmesa', 'grade').locator('li').count(), 1);

  await pedeCoca(page, true);
  await dismissMessage(page, 'Pedido não impresso!');
  await waitTop(page, 'fmapamesas');
  await tile.locator('.q-tile-naoenviado').waitFor({ state: 'detached' });

  await abreMesa(page, 4);
  const linhas = control(page, 'fmesa', 'grade').locator('li');
  assert.equal(await linhas.count(), 2);
  for (let i = 0; i < 2; ++i)
    assert.equal(await linhas.nth(i).locator('span[class^="q-linha"]').innerText(), 'Não impresso — BEBIDAS');
  // The mark is in view, and a line takes little room: more than four fit the list on this phone.
  const marca = await linhas.first().locator('.q-linha-naoimpresso').boundingBox();
  assert.ok(marca && marca.x >= 0 && marca.x + marca.width <= 360, 'the mark is on the screen');
  const alturaLinha = (await linhas.first().boundingBox()).height;
  const alturaLista = (await control(page, 'fmesa', 'grade').boundingBox()).height;
  assert.ok(4 * alturaLinha < alturaLista, `a line of ${alturaLinha} px in a list of ${alturaLista} px`);
  await control(page, 'fmesa', 'bsairm').click();
  await waitTop(page, 'fmapamesas');

  // The printer works again; the queue's next try prints the ticket, and the lines say so.
  rmdirSync(server.printers.BAR);
  while (server.printed('BAR').length === 0) await sleep(250);
  assert.match(server.decoded('BAR'), /COCA-COLA LATA/);
  await abreMesa(page, 4);
  for (let i = 0; i < 2; ++i) assert.equal(await linhas.nth(i).locator('span[class^="q-linha"]').innerText(), 'Em produção');
  assert.equal(await control(page, 'fmesa', 'grade').locator('.q-linha-naoimpresso').count(), 0);
  assert.deepEqual(page.errors, []);
});
