// A waiter on a phone deletes a line that went to the kitchen (the kitchen gets the cancellation)
// and moves another line to a second table; both tables' contents are right afterwards.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startQuorvel, launch, phone, signIn, control, form, waitTop, dismissMessage } from './lib.mjs';

let server, browser;
before(async () => { server = await startQuorvel(); browser = await launch(); });
after(async () => { await browser?.close(); const r = await server?.stop(); assert.equal(r.code, 0, server.log()); });

const shot = (page, name) => page.screenshot({ path: `${server.dir}/../quorvel-${name}.png` });

async function abreMesa(page, n) {
  await control(page, 'fmapamesas', `teste${n}`).click();
  await waitTop(page, 'fmesa');
}

async function adiciona(page, busca, texto) {
  await control(page, 'fprodutosmesa', 'tdescricao').fill(busca);
  const produtos = control(page, 'fprodutosmesa', 'grade').locator('li');
  await produtos.filter({ hasText: texto }).first().waitFor();
  await produtos.filter({ hasText: texto }).first().click();
  await waitTop(page, 'fquantidadeproduto');
  await control(page, 'fquantidadeproduto', 'bconfirmaqtde').click();
  await waitTop(page, 'fprodutosmesa');
}

// One tap opens a line's details.
async function duploToque(page, texto) {
  await control(page, 'fmesa', 'grade').locator('li').filter({ hasText: texto }).click();
  await waitTop(page, 'feditaritem');
}

test('a sent line is deleted with its cancellation ticket and another moves to a second table', async () => {
  const page = await phone(browser);
  await signIn(page, server);
  await control(page, 'fmain', 'bmapamesas').click();
  await waitTop(page, 'fmapamesas');

  // Table 5 is open, empty: the destination of the move.
  await abreMesa(page, 5);
  await control(page, 'fmesa', 'bconfirma').click();
  await waitTop(page, 'ffuncoesmesa');
  await control(page, 'ffuncoesmesa', 'bsairm').click();
  await waitTop(page, 'fmapamesas');

  // Table 3: a dish and a can, sent to production.
  await abreMesa(page, 3);
  await control(page, 'fmesa', 'bconfirma').click();
  await waitTop(page, 'ffuncoesmesa');
  await control(page, 'ffuncoesmesa', 'bnovoorcamentom').click();
  await waitTop(page, 'fgrupos');
  await control(page, 'fgrupos', 'UnimButton1').click();
  await waitTop(page, 'fprodutosmesa');
  await adiciona(page, 'picanha', 'PICANHA');
  await adiciona(page, 'coca-cola lata', 'COCA-COLA LATA');
  await control(page, 'fprodutosmesa', 'bsairm').click();
  await waitTop(page, 'fgrupos');
  await control(page, 'fgrupos', 'bsairm').click();
  await page.locator('.q-dialog button', { hasText: 'Sim' }).click();
  await waitTop(page, 'fmapamesas');

  await abreMesa(page, 3);
  const itens = control(page, 'fmesa', 'grade').locator('li');
  assert.equal(await itens.count(), 2);
  assert.match(await control(page, 'fmesa', 'ltotal').innerText(), /^2 itens\s+Total: R\$ \d/);

  // Delete the dish.
  await duploToque(page, 'PICANHA');
  const memo = await control(page, 'feditaritem', 'memodescricao').inputValue();
  assert.match(memo, /^#1 - Cód : 10\nDescrição: PICANHA NA CHAPA\nUnidade: UN x /);
  for (const b of ['breimprime', 'btransfere', 'bexclui']) {
    const box = await control(page, 'feditaritem', b).boundingBox();
    assert.ok(box && box.x >= 0 && box.x + box.width <= 360 && box.y + box.height <= 740, `${b} on the screen`);
  }
  await shot(page, 'item');
  await control(page, 'feditaritem', 'bexclui').click();
  // It went to the kitchen: asked first, naming where the cancellation prints.
  const pergunta = page.locator('.q-dialog');
  await pergunta.waitFor();
  assert.match(await pergunta.locator('.q-dialog-text').innerText(), /Excluir PICANHA NA CHAPA\?\s*O cancelamento será impresso em PRATOS\./);
  await pergunta.locator('button', { hasText: 'Sim' }).click();
  await waitTop(page, 'fmesa');
  await page.waitForFunction(() => document.querySelectorAll('[data-form="fmesa"] [data-name="grade"] li').length === 1);
  assert.match(server.decoded('COZINHA'), /C A N C E L A M E N T O/);
  assert.match(server.decoded('COZINHA'), /PICANHA NA CHAPA/);

  // Move the can to table 5.
  await duploToque(page, 'COCA-COLA LATA');
  await control(page, 'feditaritem', 'btransfere').click();
  await waitTop(page, 'fnumerotransfereprod');
  await control(page, 'fnumerotransfereprod', 'tnumerotransfere').fill('7');
  await control(page, 'fnumerotransfereprod', 'btransfere').click();
  await dismissMessage(page, 'A mesa não foi aberta ainda');
  await control(page, 'fnumerotransfereprod', 'tnumerotransfere').fill('5');
  await shot(page, 'transfere');
  await control(page, 'fnumerotransfereprod', 'btransfere').click();
  await waitTop(page, 'fmesa');
  await page.waitForFunction(() => document.querySelectorAll('[data-form="fmesa"] [data-name="grade"] li').length === 0);
  assert.match(await control(page, 'fmesa', 'ltotal').innerText(), /^0 itens\s+Total: R\$ 0,00/);

  await control(page, 'fmesa', 'bsairm').click();
  await waitTop(page, 'fmapamesas');
  await abreMesa(page, 5);
  const destino = control(page, 'fmesa', 'grade').locator('li');
  assert.equal(await destino.count(), 1);
  assert.match(await destino.first().innerText(), /#1 - Cód : 1\b[\s\S]*COCA-COLA LATA[\s\S]*Em produção/);
  assert.deepEqual(page.errors, []);
});
