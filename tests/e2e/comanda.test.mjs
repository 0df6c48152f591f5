// A tab in a phone-sized Chromium: "Comanda", a new tab for an identified customer, two dishes
// sent to the kitchen (the ticket names the tab and the customer), and the partial bill.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startQuorvel, launch, phone, signIn, control, form, waitTop } from './lib.mjs';

let server, browser;
before(async () => { server = await startQuorvel(); browser = await launch(); });
after(async () => { await browser?.close(); const r = await server?.stop(); assert.equal(r.code, 0, server.log()); });

// The demo operator identifies the customer of every new tab.
function identifyCustomers() {
  const sql = join(server.dir, 'cliente.sql');
  writeFileSync(sql, `CONNECT '${server.db}' USER 'SYSDBA' PASSWORD 'masterkey';
update param3 set mesaac27='true' where codigo=1;
COMMIT;
`);
  execFileSync('isql-fb', ['-q', '-ch', 'UTF8', '-b', '-i', sql], { stdio: 'pipe' });
}

async function waitPrinted(name) {
  const deadline = Date.now() + 10000;
  while (server.printed(name).length === 0 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
  return server.decoded(name);
}

async function addProduct(page, name) {
  const produtos = control(page, 'fprodutosmesa', 'grade').locator('li');
  await produtos.filter({ hasText: name }).waitFor();
  await produtos.filter({ hasText: name }).click();
  await waitTop(page, 'fquantidadeproduto');
  await control(page, 'fquantidadeproduto', 'bconfirmaqtde').click();
  await waitTop(page, 'fprodutosmesa');
}

test('a new tab for an identified customer: two dishes to the kitchen, then the partial bill', async () => {
  identifyCustomers();
  const page = await phone(browser);
  await signIn(page, server);
  await control(page, 'fmain', 'bcomandas').click();
  await waitTop(page, 'fmapacomandas');
  assert.equal(await form(page, 'fmapacomandas').locator('.q-caption').innerText(), 'Mapa de Comandas');
  await control(page, 'fmapacomandas', 'teste').click();
  await waitTop(page, 'fcliente');

  // The customer page: search by name, then the check button of the one row found.
  const pagina = page.frameLocator('.q-form[data-form="fcliente"] iframe');
  await pagina.locator('#tabelac tr', { hasText: 'CONSTRUTORA HORIZONTE LTDA' }).waitFor();
  await pagina.locator('#filtro-nome').fill('maria');
  await pagina.locator('#filtro-nome').press('Enter');
  await pagina.locator('#tabelac tr', { hasText: 'CONSTRUTORA' }).waitFor({ state: 'detached' });
  const linhas = pagina.locator('#tabelac tr');
  assert.equal(await linhas.count(), 1);
  assert.match(await linhas.first().innerText(), /529\.982\.247-25\s+MARIA DA SILVA/);
  await linhas.first().locator('button').click();
  await waitTop(page, 'fescolhemesa');

  // Tab 110 (the demo's tabs start at 100).
  assert.equal(await control(page, 'fescolhemesa', 'tnumeromesa').inputValue(), '');
  await control(page, 'fescolhemesa', 'tnumeromesa').fill('110');
  await control(page, 'fescolhemesa', 'bconfirma').click();
  await waitTop(page, 'ffuncoesmesa');
  assert.equal(await form(page, 'ffuncoesmesa').locator('.q-caption').innerText(), 'Comanda 110');

  await control(page, 'ffuncoesmesa', 'bnovoorcamentom').click();
  await waitTop(page, 'fgrupos');
  await control(page, 'fgrupos', 'grade').locator('li').filter({ hasText: 'PRATOS' }).click();
  await waitTop(page, 'fprodutosmesa');
  assert.equal(await form(page, 'fprodutosmesa').locator('.q-caption').innerText(), 'Adicionar a Comanda 110');
  await addProduct(page, 'PICANHA NA CHAPA');
  await addProduct(page, 'FEIJOADA COMPLETA');
  await control(page, 'fprodutosmesa', 'bsairm').click();
  await waitTop(page, 'fgrupos');
  await control(page, 'fgrupos', 'bsairm').click();
  const pergunta = page.locator('.q-dialog');
  await pergunta.waitFor();
  await pergunta.locator('button', { hasText: 'Sim' }).click();

  // Back on the chooser, whose list now holds both lines.
  await waitTop(page, 'fescolhemesa');
  await page.waitForFunction(() =>
    document.querySelectorAll('[data-form="fescolhemesa"] [data-name="grade"] li').length === 2);
  const cozinha = await waitPrinted('COZINHA');
  assert.match(cozinha, /COMANDA: 110 +1 - MARIA APARECIDA/);
  assert.match(cozinha, /CLIENTE: 1 - MARIA DA SILVA/);
  assert.match(cozinha, /End\.: RUA DAS FLORES Nº 12 - JARDIM PAULISTA/);
  assert.match(cozinha, /01 +1,000 +PICANHA NA CHAPA/);
  assert.match(cozinha, /02 +1,000 +FEIJOADA COMPLETA/);

  // The tab is open: confirming it again leads straight to the menu; "Parcial" for two people.
  await control(page, 'fescolhemesa', 'bconfirma').click();
  await waitTop(page, 'ffuncoesmesa');
  await control(page, 'ffuncoesmesa', 'brelatoriosm').click();
  const prompt = page.locator('.q-dialog');
  await prompt.waitFor();
  await prompt.locator('input').fill('2');
  await prompt.locator('button', { hasText: 'OK' }).click();
  const conta = await waitPrinted('CONTA');
  assert.match(conta, /MESA: 110/);
  // The bill's description column is 15 characters wide; the rest goes on the next line.
  assert.match(conta, /01 1,000 PICANHA NA CHAP +89,90 +89,90/);
  assert.match(conta, /02 1,000 FEIJOADA COMPLE +54,90 +54,90/);
  assert.match(conta, /Sub-Total: +R\$ 144,80/);
  assert.match(conta, /Nr\. de pessoas: +2/);
  assert.deepEqual(page.errors, []);
});
