// What keeps a waiter from acting blind on a 360 px phone: a double tap acts only on the screen
// that was there when it began, a search that finds nothing says so, a reload or Back keeps the
// session, and number prompts open the numeric keypad.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startQuorvel, launch, phone, signIn, control, form, waitTop, topForm, settled } from './lib.mjs';

let server, browser;
before(async () => { server = await startQuorvel(); browser = await launch(); });
after(async () => { await browser?.close(); const r = await server?.stop(); assert.equal(r.code, 0, server.log()); });

async function openTable(page, mesa) {
  await control(page, 'fmain', 'bmapamesas').click();
  await waitTop(page, 'fmapamesas');
  await control(page, 'fmapamesas', `teste${mesa}`).click();
  await waitTop(page, 'fmesa');
}

// As a browser delivers a double tap: the second click counts two (its detail is 2).
async function doubleTap(page, x, y) {
  await page.mouse.click(x, y);
  await page.waitForTimeout(100);
  await page.mouse.move(x, y);
  await page.mouse.down({ clickCount: 2 });
  await page.mouse.up({ clickCount: 2 });
}

test('a double tap acts only on the screen that was there when it began', async () => {
  const page = await phone(browser);
  await signIn(page, server);
  await openTable(page, 4);
  await control(page, 'fmesa', 'bconfirma').click();
  await waitTop(page, 'ffuncoesmesa');
  await control(page, 'ffuncoesmesa', 'bnovoorcamentom').click();
  await waitTop(page, 'fgrupos');
  await control(page, 'fgrupos', 'grade').locator('li', { hasText: 'PRATOS' }).click();
  await waitTop(page, 'fprodutosmesa');
  const produtos = control(page, 'fprodutosmesa', 'grade').locator('li');
  await produtos.first().waitFor();
  // A list long enough to lie under the quantity screen's buttons.
  const antes = await produtos.count();
  await control(page, 'fprodutosmesa', 'tdescricao').fill('a');
  await page.waitForFunction((n) => document.querySelectorAll('[data-form="fprodutosmesa"] [data-name="grade"] li').length > n, antes);

  // Where "Adicionar a Mesa" of the quantity screen lies, over the product list.
  await produtos.first().click();
  await waitTop(page, 'fquantidadeproduto');
  const box = await control(page, 'fquantidadeproduto', 'bconfirmaqtde').boundingBox();
  await control(page, 'fquantidadeproduto', 'bvolta').click();
  await waitTop(page, 'fprodutosmesa');
  await settled(page);
  const x = box.x + box.width / 2, y = box.y + box.height / 2;
  const under = await page.evaluate(([px, py]) => {
    const li = document.elementFromPoint(px, py)?.closest('[data-form="fprodutosmesa"] li');
    return li ? li.innerText : null;
  }, [x, y]);
  assert.ok(under, 'a product row lies under the add button');

  // A double tap on the row: the quantity screen opens and waits for the waiter.
  await settled(page);
  await doubleTap(page, x, y);
  await waitTop(page, 'fquantidadeproduto');
  await page.waitForTimeout(700);
  assert.equal(await topForm(page), 'fquantidadeproduto', 'the second tap added nothing');

  // A double tap on "Adicionar a Mesa": one line, and no other product opened from the list.
  await settled(page);
  await doubleTap(page, x, y);
  await waitTop(page, 'fprodutosmesa');
  await page.waitForTimeout(700);
  assert.equal(await topForm(page), 'fprodutosmesa', 'the second tap opened nothing');

  // A search that finds nothing empties the list and says so.
  await control(page, 'fprodutosmesa', 'tdescricao').fill('xyz');
  await control(page, 'fprodutosmesa', 'labelnenhumproduto').waitFor({ state: 'visible' });
  assert.equal(await control(page, 'fprodutosmesa', 'labelnenhumproduto').innerText(), 'Nenhum produto encontrado');
  assert.equal(await produtos.count(), 0);

  // Sent to production: exactly the one line.
  await control(page, 'fprodutosmesa', 'bsairm').click();
  await waitTop(page, 'fgrupos');
  await control(page, 'fgrupos', 'bsairm').click();
  await page.locator('.q-dialog button', { hasText: 'Sim' }).click();
  await waitTop(page, 'fmapamesas');
  const tickets = server.decoded('COZINHA') + server.decoded('BAR');
  const linhas = tickets.split('\n').filter((l) => /^\d\d +\d+,\d{3} +/.test(l));
  const nome = under.match(/Descrição: (.*?) +R\$/)[1];
  assert.equal(linhas.length, 1, linhas.join('\n'));
  assert.match(linhas[0], new RegExp(`^01 +1,000 +${nome.replace(/[()]/g, '\\$&')}`));
  assert.deepEqual(page.errors, []);
});

test('a reload keeps the session and Back closes the top screen', async () => {
  const page = await phone(browser);
  const asked = [];
  page.on('dialog', (d) => { asked.push(d.type()); d.accept(); });
  await signIn(page, server);
  await openTable(page, 6);
  const caption = await form(page, 'fmesa').locator('.q-caption').innerText();

  await page.reload();
  await waitTop(page, 'fmesa');
  assert.equal(await form(page, 'fmesa').locator('.q-caption').innerText(), caption);
  assert.deepEqual(await page.evaluate(() => window.quorvel.state.stack), ['facesso', 'fmain', 'fmapamesas', 'fmesa']);
  assert.deepEqual(asked, ['beforeunload'], 'leaving the page asks first');

  // Still the same session: the table goes on.
  await control(page, 'fmesa', 'bsairm').click();
  await waitTop(page, 'fmapamesas');
  await control(page, 'fmapamesas', 'teste6').click();
  await waitTop(page, 'fmesa');

  // Back presses the screen's own way out; on the main menu it asks before leaving.
  await settled(page);
  await page.goBack();
  await waitTop(page, 'fmapamesas');
  await settled(page);
  await page.goBack();
  await waitTop(page, 'fmain');
  await settled(page);
  await page.goBack();
  const pergunta = page.locator('.q-dialog');
  await pergunta.waitFor();
  assert.match(await pergunta.innerText(), /Deseja sair do Quorvel\?/);
  await pergunta.locator('button', { hasText: 'Não' }).click();
  assert.equal(await topForm(page), 'fmain');

  // Another tab is another session: the browser's shift credential signs it in at the main menu.
  const other = await page.context().newPage();
  await other.goto(server.url);
  await waitTop(other, 'fmain');
  assert.deepEqual(await other.evaluate(() => window.quorvel.state.stack), ['fmain']);
  assert.equal(await topForm(page), 'fmain');
  assert.deepEqual(page.errors, []);
});
