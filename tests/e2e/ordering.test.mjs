// Ordering in a phone-sized Chromium: a dish from the kitchen with a note and a juice from the
// bar (through the variant picker) are added to a free table and sent to production; the kitchen
// and the bar each receive their ticket.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startQuorvel, launch, phone, signIn, control, form, waitTop } from './lib.mjs';

let server, browser;
before(async () => { server = await startQuorvel(); browser = await launch(); });
after(async () => { await browser?.close(); const r = await server?.stop(); assert.equal(r.code, 0, server.log()); });

const shot = (page, name) => page.screenshot({ path: `${server.dir}/../quorvel-${name}.png` });

// Every control of the form on top lies within the 360 px screen.
async function fitsTheScreen(page, formName) {
  const boxes = await form(page, formName).locator('.q-ctl').evaluateAll((els) => els
    .filter((e) => e.offsetParent !== null)
    .map((e) => { const r = e.getBoundingClientRect(); return { name: e.dataset.name, left: r.left, right: r.right }; }));
  for (const b of boxes) assert.ok(b.left >= 0 && b.right <= 360, `${formName}.${b.name} lies on the screen: ${JSON.stringify(b)}`);
}

test('two products from the kitchen and the bar reach their printers', async () => {
  const page = await phone(browser);
  await signIn(page, server);
  await control(page, 'fmain', 'bmapamesas').click();
  await waitTop(page, 'fmapamesas');
  await control(page, 'fmapamesas', 'teste3').click();
  await waitTop(page, 'fmesa');
  await control(page, 'fmesa', 'bconfirma').click();
  await waitTop(page, 'ffuncoesmesa');
  await control(page, 'ffuncoesmesa', 'bnovoorcamentom').click();
  await waitTop(page, 'fgrupos');

  // The groups.
  assert.equal(await form(page, 'fgrupos').locator('.q-caption').innerText(), 'Mesa 3');
  const grupos = control(page, 'fgrupos', 'grade').locator('li');
  assert.equal(await grupos.count(), 4);
  await fitsTheScreen(page, 'fgrupos');
  await shot(page, 'grupos');

  // A dish of the kitchen group, with a note.
  await grupos.filter({ hasText: 'PRATOS' }).click();
  await waitTop(page, 'fprodutosmesa');
  assert.equal(await form(page, 'fprodutosmesa').locator('.q-caption').innerText(), 'Adicionar a Mesa 3');
  const produtos = control(page, 'fprodutosmesa', 'grade').locator('li');
  await produtos.filter({ hasText: 'PICANHA' }).waitFor();
  await fitsTheScreen(page, 'fprodutosmesa');
  await shot(page, 'produtos');
  await produtos.filter({ hasText: 'PICANHA' }).click();
  await waitTop(page, 'fquantidadeproduto');
  await control(page, 'fquantidadeproduto', 'bsoma1').click();
  await page.waitForFunction(() => document.querySelector('[data-form="fquantidadeproduto"] [data-name="tquantidade"]').value === '2');
  await control(page, 'fquantidadeproduto', 'memo').fill('sem cebola');
  await fitsTheScreen(page, 'fquantidadeproduto');
  const confirma = await control(page, 'fquantidadeproduto', 'bconfirmaqtde').boundingBox();
  assert.ok(confirma.y + confirma.height <= 740, 'the add button is on the screen');
  await shot(page, 'quantidade');
  await control(page, 'fquantidadeproduto', 'bconfirmaqtde').click();
  await waitTop(page, 'fprodutosmesa');

  // A juice of the bar, found by a search, through the variant picker.
  await control(page, 'fprodutosmesa', 'tdescricao').fill('suco');
  await produtos.filter({ hasText: 'SUCO NATURAL' }).waitFor();
  assert.equal(await produtos.count(), 1);
  await produtos.first().click();
  await waitTop(page, 'fgrade');
  const variantes = control(page, 'fgrade', 'grade').locator('li');
  assert.equal(await variantes.count(), 6);
  await fitsTheScreen(page, 'fgrade');
  await shot(page, 'grade');
  await variantes.filter({ hasText: '500ML/LARANJA' }).click();
  await waitTop(page, 'fquantidadeproduto');
  assert.equal(await control(page, 'fquantidadeproduto', 'memodescricao').inputValue(), 'Cód: 514\nSUCO NATURAL\n500ML/LARANJA');
  await control(page, 'fquantidadeproduto', 'bconfirmaqtde').click();
  await waitTop(page, 'fprodutosmesa');

  // Back to the groups, "Sair", and yes to the question.
  await control(page, 'fprodutosmesa', 'bsairm').click();
  await waitTop(page, 'fgrupos');
  await control(page, 'fgrupos', 'bsairm').click();
  const pergunta = page.locator('.q-dialog');
  await pergunta.waitFor();
  assert.match(await pergunta.locator('.q-dialog-text').innerText(), /Deseja enviar para Produção\?/);
  await pergunta.locator('button', { hasText: 'Sim' }).click();
  await waitTop(page, 'fmapamesas');
  // A passing notice says where the order went and how many lines each sector got.
  const aviso = page.locator('.q-notice', { hasText: 'Pedido enviado' });
  assert.match(await aviso.innerText(), /Pedido enviado — BEBIDAS: 1, PRATOS: 1/);

  const cozinha = server.decoded('COZINHA');
  assert.match(cozinha, /MESA: 3 +1 - MARIA APARECIDA/);
  assert.match(cozinha, /Setor: PRATOS/);
  assert.match(cozinha, /01 +2,000 +PICANHA NA CHAPA/);
  assert.match(cozinha, /sem cebola/);
  assert.doesNotMatch(cozinha, /SUCO/);
  const bar = server.decoded('BAR');
  assert.match(bar, /Setor: BEBIDAS/);
  assert.match(bar, /02 +1,000 +SUCO NATURAL\/500ML\/LARANJA/);
  assert.doesNotMatch(bar, /PICANHA/);
  assert.deepEqual(page.errors, []);
});
