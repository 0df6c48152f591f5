// Whole-table operations in a phone-sized Chromium: join table 7 into table 5, print the joint
// partial bill, release table 7, and move table 5 to the free number 9.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startQuorvel, launch, phone, signIn, control, waitTop, form } from './lib.mjs';

let server, browser;
before(async () => { server = await startQuorvel(); browser = await launch(); });
after(async () => { await browser?.close(); const r = await server?.stop(); assert.equal(r.code, 0, server.log()); });

// Statements on the demo database, before any session has attached it (the embedded engine holds
// the file for the server once a session uses it).
function isql(statements) {
  const sql = join(server.dir, 'tableops.sql');
  writeFileSync(sql, `CONNECT '${server.db}' USER 'SYSDBA' PASSWORD 'masterkey';\n${statements}\nCOMMIT;\n`);
  return execFileSync('isql-fb', ['-q', '-ch', 'UTF8', '-b', '-i', sql], { stdio: 'pipe' }).toString();
}

function line(numero, sequencia, descricao, preco) {
  return `insert into orcamento (numero, sequencia, codigo_produto, descricao, preco_venda, quantidade, totalitem, data, hora, vendedor)
values (${numero}, ${sequencia}, 1, '${descricao}', ${preco}, 1, ${preco}, current_date, current_time, 1);`;
}

// Opens table `n` from the map: the functions menu on top.
async function openTable(page, n) {
  await control(page, 'fmapamesas', `teste${n}`).click();
  await waitTop(page, 'fmesa');
  await control(page, 'fmesa', 'bconfirma').click();
  await waitTop(page, 'ffuncoesmesa');
}

// A menu button, a number typed on the screen it opens, and that screen's confirm button.
async function numberScreen(page, button, screen, field, number) {
  await control(page, 'ffuncoesmesa', button).click();
  await waitTop(page, screen);
  const confirm = control(page, screen, 'bconfirma');
  const box = await confirm.boundingBox();
  assert.ok(box.x >= 0 && box.x + box.width <= 360 && box.y + box.height <= 740, `${screen}: confirm on the screen`);
  await control(page, screen, field).fill(number);
  await confirm.click();
}

test('a waiter joins two tables, prints their bill, releases one and moves the other', async () => {
  isql(`insert into fecorca (numero, data, hora, cliente, nome, vendedor, mesaaberta) values (5, current_date, current_time, 0, ' ', 1, 'SIM');
insert into fecorca (numero, data, hora, cliente, nome, vendedor, mesaaberta) values (7, current_date, current_time, 0, ' ', 1, 'SIM');
${line(5, 1, 'CERVEJA LONG NECK', 12.5)}
${line(5, 2, 'PORCAO DE FRITAS', 25)}
${line(7, 1, 'SUCO DE LARANJA', 8)}`);
  const page = await phone(browser);
  await signIn(page, server);
  await control(page, 'fmain', 'bmapamesas').click();
  await waitTop(page, 'fmapamesas');
  await openTable(page, 5);

  // Join: the menu closes with the join screen; table 7's line is now table 5's third.
  await numberScreen(page, 'bjuntarmesa', 'fjuntamesa', 'tnumerojunta', '7');
  await waitTop(page, 'fmapamesas');
  // A joined table cannot be opened on its own.
  assert.equal(await control(page, 'fmapamesas', 'teste7').isDisabled(), true);

  // The joint partial bill.
  await openTable(page, 5);
  await control(page, 'ffuncoesmesa', 'brelatoriosm').click();
  const dialog = page.locator('.q-dialog');
  await dialog.waitFor();
  await dialog.locator('input').fill('2');
  await dialog.locator('button', { hasText: 'OK' }).click();
  await page.waitForFunction(() => !document.querySelector('.q-dialog'));
  const deadline = Date.now() + 10000;
  while (server.printed('CONTA').length === 0 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
  const bill = server.decoded('CONTA');
  assert.match(bill, /SUCO DE LARANJ/);
  assert.match(bill, /TOTAL GERAL: {7}R\$ 45,50/);

  // Release table 7: the menu stays; 7 is free again, its line stays with 5.
  await numberScreen(page, 'bliberar', 'fliberarmesa', 'tnumerolibera', '7');
  await waitTop(page, 'ffuncoesmesa');

  // Move table 5 to 9: the menu follows.
  await numberScreen(page, 'btrocamesa', 'fnumtrocarmesa', 'tnumerotrocamesa', '9');
  await waitTop(page, 'ffuncoesmesa');
  await page.waitForFunction(() => document.querySelector('.q-form[data-form="ffuncoesmesa"]').innerText.includes('Mesa 9'));
  assert.match(await form(page, 'ffuncoesmesa').innerText(), /Mesa 9/);

  // On the map: 7 released, 5 free, and table 9 holds all three lines.
  await control(page, 'ffuncoesmesa', 'bsairm').click();
  await waitTop(page, 'fmapamesas');
  assert.equal(await control(page, 'fmapamesas', 'teste7').isDisabled(), false);
  await control(page, 'fmapamesas', 'teste5').click();
  await waitTop(page, 'fmesa');
  assert.equal(await control(page, 'fmesa', 'grade').locator('li').count(), 0);
  await control(page, 'fmesa', 'bsairm').click();
  await waitTop(page, 'fmapamesas');
  await control(page, 'fmapamesas', 'teste9').click();
  await waitTop(page, 'fmesa');
  const lines = control(page, 'fmesa', 'grade').locator('li');
  await page.waitForFunction(() => document.querySelectorAll('[data-form="fmesa"] [data-name="grade"] li').length === 3);
  assert.match(await lines.nth(2).innerText(), /SUCO DE LARANJA/);
  assert.equal(await page.locator('.q-dialog').count(), 0);
  assert.deepEqual(page.errors, []);
});
