// The partial bill in a phone-sized Chromium: a table with lines, "Parcial", the number of people,
// and the bill on the bill printer.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync, existsSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { startQuorvel, launch, phone, signIn, control, waitTop, root } from './lib.mjs';

let server, browser;
before(async () => { server = await startQuorvel(); browser = await launch(); });
after(async () => { await browser?.close(); const r = await server?.stop(); assert.equal(r.code, 0, server.log()); });

// Table 5 with two lines worth 50,00 and a service charge of 5,00, written before anyone signs in.
function openTableFive() {
  const sql = join(server.dir, 'mesa5.sql');
  writeFileSync(sql, `CONNECT '${server.db}' USER 'SYSDBA' PASSWORD 'masterkey';
insert into fecorca (numero, data, hora, cliente, nome, vendedor, mesaaberta, acrescimo, frete, desconto)
values (5, current_date, current_time, 0, ' ', 1, 'SIM', 5, 0, 0);
insert into orcamento (numero, sequencia, codigo_produto, descricao, preco_venda, quantidade, totalitem, data, hora, vendedor)
values (5, 1, 1, 'CERVEJA LONG NECK', 12.5, 2, 25, current_date, current_time, 1);
insert into orcamento (numero, sequencia, codigo_produto, descricao, preco_venda, quantidade, totalitem, data, hora, vendedor)
values (5, 2, 2, 'PORCAO DE FRITAS', 25, 1, 25, current_date, current_time, 1);
COMMIT;
`);
  execFileSync('isql-fb', ['-q', '-ch', 'UTF8', '-b', '-i', sql], { stdio: 'pipe' });
}

// The bill printer's file as the owners' tool shows it; the tool also sits beside QUORVEL_BIN.
function decodedBill() {
  try {
    const text = server.decoded('CONTA');
    if (text) return text;
  } catch { /* the tool is not where the library looks */ }
  const beside = process.env.QUORVEL_BIN ? join(dirname(process.env.QUORVEL_BIN), 'quorvel-escpos') : '';
  const tool = [beside, join(root, 'build/quorvel-escpos')].find((t) => t && existsSync(t));
  assert.ok(tool, 'quorvel-escpos is built');
  return execFileSync(tool, [server.printers.CONTA]).toString();
}

test('a waiter prints the partial bill of a table for two people', async () => {
  openTableFive();
  const page = await phone(browser);
  await signIn(page, server);
  await control(page, 'fmain', 'bmapamesas').click();
  await waitTop(page, 'fmapamesas');
  await control(page, 'fmapamesas', 'teste5').click();
  await waitTop(page, 'fmesa');
  await control(page, 'fmesa', 'bconfirma').click();
  await waitTop(page, 'ffuncoesmesa');

  const parcial = control(page, 'ffuncoesmesa', 'brelatoriosm');
  const box = await parcial.boundingBox();
  assert.ok(box.x >= 0 && box.x + box.width <= 360 && box.y + box.height <= 740, '"Parcial" lies on the screen');
  await parcial.click();
  const dialog = page.locator('.q-dialog');
  await dialog.waitFor();
  assert.match(await dialog.locator('.q-dialog-text').innerText(), /Informe o nº de ocupantes da mesa:/);
  await dialog.locator('input').fill('2');
  await dialog.locator('button', { hasText: 'OK' }).click();

  // The print runs on the server; the menu stays and no message comes.
  await page.waitForFunction(() => !document.querySelector('.q-dialog'));
  await waitTop(page, 'ffuncoesmesa');
  const deadline = Date.now() + 10000;
  while (server.printed('CONTA').length === 0 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
  const bill = decodedBill();
  assert.match(bill, /CONFERENCIA DE MESA/);
  assert.match(bill, /MESA: 5\n/);
  assert.match(bill, /Atendente: 1 - MARIA APARECIDA/);
  assert.match(bill, /01 2,000 CERVEJA LONG NE {4}12,50 {4}25,00/);
  assert.match(bill, / {17}Sub-Total: {7}R\$ 50,00/);
  assert.match(bill, / {19}Servico: {8}R\$ 5,00/);
  assert.match(bill, / {15}TOTAL GERAL: {7}R\$ 55,00/);
  assert.match(bill, / {12}Nr\. de pessoas: {14}2/);
  assert.match(bill, / {16}Por Pessoa: {7}R\$ 27,50/);
  assert.match(bill, /--- cut/);  // the demo operator cuts the paper
  assert.equal(await page.locator('.q-dialog').count(), 0);
  assert.deepEqual(page.errors, []);
});

test('a guest pays for what he had: the bill of the line he chose', async () => {
  const page = await phone(browser);
  await signIn(page, server);
  await control(page, 'fmain', 'bmapamesas').click();
  await waitTop(page, 'fmapamesas');
  await control(page, 'fmapamesas', 'teste5').click();
  await waitTop(page, 'fmesa');
  await control(page, 'fmesa', 'bconfirma').click();
  await waitTop(page, 'ffuncoesmesa');
  await control(page, 'ffuncoesmesa', 'bparcialitens').click();
  await waitTop(page, 'fcontaitens');

  const linhas = control(page, 'fcontaitens', 'UnimScrollBox1').locator('.q-button');
  assert.equal(await linhas.count(), 2);
  for (const i of [0, 1]) {
    const box = await linhas.nth(i).boundingBox();
    assert.ok(box.height >= 44 && box.x >= 0 && box.x + box.width <= 360, `line ${i} a finger high, on the screen`);
  }
  await linhas.filter({ hasText: 'PORCAO DE FRITAS' }).click();
  await page.waitForFunction(() => /1 item escolhido\s+Total: R\$ 25,00/.test(
    document.querySelector('[data-form="fcontaitens"] [data-name="ltotal"]').innerText));
  if (process.env.QUORVEL_SHOTS) await page.screenshot({ path: join(process.env.QUORVEL_SHOTS, 'conta-itens.png') });
  const antes = server.printed('CONTA').length;
  await control(page, 'fcontaitens', 'bimprimir').click();
  const dialog = page.locator('.q-dialog');
  await dialog.waitFor();
  await dialog.locator('input').fill('1');
  await dialog.locator('button', { hasText: 'OK' }).click();
  await page.waitForFunction(() => /Nenhum item escolhido/.test(
    document.querySelector('[data-form="fcontaitens"] [data-name="ltotal"]').innerText));
  const deadline = Date.now() + 10000;
  while (server.printed('CONTA').length === antes && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
  const bill = decodedBill();
  const ultima = bill.slice(bill.lastIndexOf('CONFERENCIA DE MESA'));
  assert.match(ultima, /ITENS ESCOLHIDOS: 1 DE 2\n/);
  assert.match(ultima, /02 1,000 PORCAO DE FRITA {4}25,00 {4}25,00\n {9}S /);
  assert.doesNotMatch(ultima, /CERVEJA/);
  assert.match(ultima, / {19}Servico: {8}R\$ 2,50/);
  assert.match(ultima, / {15}TOTAL GERAL: {7}R\$ 27,50/);
  assert.deepEqual(page.errors, []);
});
