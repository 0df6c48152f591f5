// The kitchen display in Chromium beside a phone: an order sent on the phone lands on its
// station's display without a reload, a tap there marks it ready, and the phone hears it, marks
// the table on its map and shows "Pronto" in the table's contents.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startQuorvel, launch, phone, tablet, signIn, signInKitchen, control, form, waitTop } from './lib.mjs';

const KITCHEN = `[kitchen]
display = true
[kitchen.stations]
Cozinha = '\\\\CAIXA\\COZINHA'
Bar = '\\\\CAIXA\\BAR'
`;

let server, browser;
before(async () => { server = await startQuorvel(KITCHEN); browser = await launch(); });
after(async () => { await browser?.close(); const r = await server?.stop(); assert.equal(r.code, 0, server.log()); });

// On the phone: table 5, a dish with a note and a drink, sent to production.
async function order(page) {
  await control(page, 'fmapamesas', 'teste5').click();
  await waitTop(page, 'fmesa');
  await control(page, 'fmesa', 'bconfirma').click();
  await waitTop(page, 'ffuncoesmesa');
  await control(page, 'ffuncoesmesa', 'bnovoorcamentom').click();
  await waitTop(page, 'fgrupos');
  await control(page, 'fgrupos', 'UnimButton1').click();
  await waitTop(page, 'fprodutosmesa');
  const produtos = control(page, 'fprodutosmesa', 'grade').locator('li');
  for (const [busca, item, nota] of [['picanha', 'PICANHA NA CHAPA', 'mal passada'], ['coca-cola lata', 'COCA-COLA LATA', '']]) {
    await control(page, 'fprodutosmesa', 'tdescricao').fill(busca);
    await produtos.filter({ hasText: item }).waitFor();
    await produtos.filter({ hasText: item }).click();
    await waitTop(page, 'fquantidadeproduto');
    if (nota) await control(page, 'fquantidadeproduto', 'memo').fill(nota);
    await control(page, 'fquantidadeproduto', 'bconfirmaqtde').click();
    await waitTop(page, 'fprodutosmesa');
  }
  await control(page, 'fprodutosmesa', 'bsairm').click();
  await waitTop(page, 'fgrupos');
  await control(page, 'fgrupos', 'bsairm').click();
  await page.locator('.q-dialog button', { hasText: 'Sim' }).click();
  await waitTop(page, 'fmapamesas');
}

test('an order reaches the kitchen display, and a tap there reaches the waiter', async () => {
  const waiter = await phone(browser);
  await signIn(waiter, server);
  await control(waiter, 'fmain', 'bmapamesas').click();
  await waitTop(waiter, 'fmapamesas');
  const kitchen = await tablet(browser);
  await signInKitchen(kitchen, server, '/cozinha?estacao=Cozinha');
  const bar = await tablet(browser, 800, 1280);
  await signInKitchen(bar, server, '/cozinha?estacao=Bar');
  await control(kitchen, 'fcozinha', 'lvazio').waitFor();

  await order(waiter);
  // Generous bounds: this checks the road (push, no reload), the benchmark measures the time.
  const card = form(kitchen, 'fcozinha').locator('[data-name^="c_5_"]');
  await card.waitFor({ timeout: 5000 });
  assert.match(await card.innerText(), /Mesa 5/);
  assert.match(await card.innerText(), /PICANHA NA CHAPA/);
  assert.match(await card.innerText(), /mal passada/);
  assert.doesNotMatch(await card.innerText(), /COCA-COLA/);
  const drink = form(bar, 'fcozinha').locator('[data-name^="c_5_"]');
  await drink.waitFor({ timeout: 5000 });
  assert.match(await drink.innerText(), /COCA-COLA LATA/);
  assert.doesNotMatch(await drink.innerText(), /PICANHA/);
  // The whole card in view at 1280 × 800, and in portrait on the bar's screen, nothing wider.
  for (const [page, width] of [[kitchen, 1280], [bar, 800]]) {
    const box = await form(page, 'fcozinha').locator('[data-name^="c_5_"]').boundingBox();
    assert.ok(box.x >= 0 && box.x + box.width <= width, `the card lies on the ${width} px screen: ${JSON.stringify(box)}`);
    assert.equal(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), true);
  }
  assert.match(await control(kitchen, 'fcozinha', 'painelTotais').innerText(), /1 PICANHA NA CHAPA/);

  await form(kitchen, 'fcozinha').locator('[data-name="l_5_1"]').click();
  await card.waitFor({ state: 'detached', timeout: 5000 });
  await control(kitchen, 'fcozinha', 'lvazio').waitFor();

  const notice = waiter.locator('.q-notice', { hasText: 'Mesa 5: PICANHA NA CHAPA pronto' });
  await notice.waitFor({ timeout: 5000 });
  await control(waiter, 'fmapamesas', 'teste5').locator('.q-badge', { hasText: '1' }).waitFor({ timeout: 5000 });
  // The count leaves the state's word on the tile readable.
  const clear = await control(waiter, 'fmapamesas', 'teste5').evaluate((tile) => {
    const t = tile.getBoundingClientRect();
    const b = tile.querySelector('.q-badge').getBoundingClientRect();
    const s = getComputedStyle(tile);
    const w = getComputedStyle(tile, '::before');
    const ctx = document.createElement('canvas').getContext('2d');
    ctx.font = `${w.fontWeight} ${w.fontSize} ${w.fontFamily}`;
    const text = JSON.parse(w.content).toUpperCase();
    const m = ctx.measureText(text);
    const top = t.top + parseFloat(s.borderTopWidth) + parseFloat(s.paddingTop);
    const glyphs = { left: t.left + (t.width - m.width) / 2, right: t.left + (t.width + m.width) / 2,
      // The line box centres the font's ascent and descent; the capitals start below its ascent.
      top: top + (parseFloat(w.lineHeight) - m.fontBoundingBoxAscent - m.fontBoundingBoxDescent) / 2 +
        m.fontBoundingBoxAscent - m.actualBoundingBoxAscent,
      bottom: top + parseFloat(w.lineHeight) };
    return b.right <= glyphs.left || b.left >= glyphs.right || b.bottom <= glyphs.top || b.top >= glyphs.bottom ||
      JSON.stringify({ badge: b, glyphs });
  });
  assert.equal(clear, true, 'the ready count covers the word "Aberta"');
  await control(waiter, 'fmapamesas', 'teste5').click();
  await waitTop(waiter, 'fmesa');
  const lines = control(waiter, 'fmesa', 'grade').locator('li');
  assert.match(await lines.nth(0).innerText(), /PICANHA NA CHAPA[\s\S]*Pronto/);
  assert.match(await lines.nth(1).innerText(), /COCA-COLA[\s\S]*Em produção/);

  // "Desfazer" takes the mark back: the card returns.
  await control(kitchen, 'fcozinha', 'bdesfaz').click();
  await form(kitchen, 'fcozinha').locator('[data-name^="d_"]').click();
  await card.waitFor({ timeout: 5000 });

  // The display stays signed in for the shift: a new page of that browser opens straight on it.
  const again = await kitchen.context().newPage();
  await again.goto(server.url + '/cozinha?estacao=Cozinha');
  await waitTop(again, 'fcozinha');
  await form(again, 'fcozinha').locator('[data-name^="c_5_"]').waitFor({ timeout: 5000 });
  for (const page of [waiter, kitchen, bar]) assert.deepEqual(page.errors, []);
});
