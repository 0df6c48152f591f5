// The table map in a phone-sized Chromium: open a free table, confirm it, close it, and see it
// gold on the map; reopen and cancel it, and see it free; a map of 100 tables in every state renders and scrolls on a 360 px screen.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { startQuorvel, launch, phone, signIn, control, waitTop, dismissMessage, awayFromMidnight } from './lib.mjs';

let server, browser;
before(async () => { server = await startQuorvel(); browser = await launch(); });
after(async () => { await browser?.close(); const r = await server?.stop(); assert.equal(r.code, 0, server.log()); });

// The whole tile carries the state: its fill (free: white inside a green edge) and its word.
const GOLD = { fill: 'rgb(255, 193, 7)', word: '"Fecha"' };
const GREEN = { fill: 'rgb(255, 255, 255)', edge: 'rgb(27, 122, 67)', word: '"Livre"' };

async function tileState(page, n) {
  const s = await control(page, 'fmapamesas', `teste${n}`).evaluate((el) => ({
    fill: getComputedStyle(el).backgroundColor, edge: getComputedStyle(el).borderTopColor,
    word: getComputedStyle(el, '::before').content,
  }));
  return s.word === '"Livre"' ? s : { fill: s.fill, word: s.word };
}

// The mean colour [r, g, b] of a PNG picture (base64), decoded by the page.
async function meanColour(png) {
  const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
  const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const ctx = canvas.getContext('2d');
  ctx.drawImage(bitmap, 0, 0);
  const { data } = ctx.getImageData(0, 0, bitmap.width, bitmap.height);
  const sum = [0, 0, 0];
  for (let i = 0; i < data.length; i += 4) for (let k = 0; k < 3; k++) sum[k] += data[i + k];
  return sum.map((s) => s / (data.length / 4));
}

// Statements on the demo database, before any session has attached it (the embedded engine
// holds the file for the server once a session uses it).
function sql(db, statements) {
  execFileSync('isql-fb', ['-q', '-ch', 'UTF8', '-user', 'SYSDBA', '-password', 'masterkey', db],
    { input: `${statements}\ncommit;\n`, stdio: ['pipe', 'ignore', 'inherit'] });
}

test('a free table is opened, closed (gold on the map), reopened and cancelled (free again)', async () => {
  const page = await phone(browser);
  await signIn(page, server);
  await control(page, 'fmain', 'bmapamesas').click();
  await waitTop(page, 'fmapamesas');
  assert.deepEqual(await tileState(page, 5), GREEN);
  const box = await control(page, 'fmapamesas', 'teste5').boundingBox();
  assert.ok(box.x + box.width <= 360 && box.height >= 44, `table 5 lies on the screen and is tall enough: ${JSON.stringify(box)}`);
  // Five to a row, a fifth of the width and 60 pixels apart: on a phone, where the server's bounds
  // place them.
  const one = await control(page, 'fmapamesas', 'teste1').boundingBox();
  const six = await control(page, 'fmapamesas', 'teste6').boundingBox();
  assert.equal(Math.round(box.y), Math.round(one.y));
  assert.equal(Math.round(box.x - one.x), 4 * 72);
  assert.equal(Math.round(six.x), Math.round(one.x));
  assert.equal(Math.round(six.y - one.y), 60);

  await control(page, 'fmapamesas', 'teste5').click();
  await waitTop(page, 'fmesa');
  assert.equal(await page.locator('.q-form[data-form="fmesa"] .q-caption').innerText(), 'Mesa 5');
  await page.screenshot({ path: `${server.dir}/../quorvel-mesa-vazia.png` });
  await control(page, 'fmesa', 'bconfirma').click();
  await waitTop(page, 'ffuncoesmesa');
  await page.screenshot({ path: `${server.dir}/../quorvel-funcoes.png` });

  await control(page, 'ffuncoesmesa', 'bfecharmesa').click();
  await waitTop(page, 'fmapamesas');
  assert.deepEqual(await tileState(page, 5), GOLD);
  await page.screenshot({ path: `${server.dir}/../quorvel-mapa-fechando.png` });

  // Reopened, then cancelled in the functions menu: the table is free, not an empty open one.
  await control(page, 'fmapamesas', 'teste5').click();
  await waitTop(page, 'fmesa');
  await control(page, 'fmesa', 'bconfirma').click();
  const reabrir = page.locator('.q-dialog');
  await reabrir.waitFor();
  assert.match(await reabrir.locator('.q-dialog-text').innerText(), /deseja reabrir a mesa\?/);
  await reabrir.locator('button', { hasText: 'Sim' }).click();
  await waitTop(page, 'ffuncoesmesa');
  await control(page, 'ffuncoesmesa', 'bcancelamesa').click();
  const cancelar = page.locator('.q-dialog');
  await cancelar.waitFor();
  await cancelar.locator('button', { hasText: 'Sim' }).click();
  await dismissMessage(page, 'Cancelada com sucesso');
  await waitTop(page, 'fmapamesas');
  // A map drawn afresh from the database, not the one drawn right after the cancellation.
  await control(page, 'fmapamesas', 'bvolta').click();
  await waitTop(page, 'fmain');
  await control(page, 'fmain', 'bmapamesas').click();
  await waitTop(page, 'fmapamesas');
  assert.deepEqual(await tileState(page, 5), GREEN);
  assert.deepEqual(page.errors, []);
});

test('a map of 100 tables in every state reads and scrolls on a 360 px phone', async () => {
  // A server of its own, so that the database can be prepared before anyone attaches it.
  const big = await startQuorvel('', [], awayFromMidnight());
  try {
    // No minutes of grace before a table counts as idle: idleness compares times of day, and with
    // the usual 30 a table could not be idle in the first half hour after midnight.
    let statements = 'update param2 set numerodemesas=100, temposemconsumo=0 where codigo=1;\n';
    const header = (n, extra = '', values = '') =>
      `insert into fecorca(numero,data,hora,mesaaberta${extra}) values(${n},current_date,'00:00:01','SIM'${values});\n`;
    statements += header(2, ',mesafecha', ",'SIM'");
    statements += header(7, ',numeromesajunta', ',3');
    statements += header(3) + header(58) + header(99);
    // Table 3 had its last line a moment ago; 58 and 99 are idle since one second past midnight.
    statements += "insert into orcamento(numero,sequencia,codigo_produto,descricao,unidade,preco_venda,quantidade,totalitem,data,hora,vendedor) values(3,1,8,'CAIPIRINHA DE LIMÃO','UN',18,2,36,current_date,'23:59:59',1);\n";
    statements += "insert into orcamento(numero,sequencia,codigo_produto,descricao,unidade,preco_venda,quantidade,totalitem,data,hora,vendedor) values(3,2,6,'CERVEJA HEINEKEN LONG NECK','UN',12.9,1,12.9,current_date,'23:59:59',null);\n";
    sql(big.db, statements);

    const page = await phone(browser);
    await signIn(page, big);
    await control(page, 'fmain', 'bmapamesas').click();
    await waitTop(page, 'fmapamesas');
    const buttons = page.locator('.q-form[data-form="fmapamesas"] [data-name^="teste"]');
    assert.equal(await buttons.count(), 100);
    await page.screenshot({ path: `${big.dir}/../quorvel-mapa-100.png` });

    // Every button within the width; the last row is reached by scrolling the map.
    const last = control(page, 'fmapamesas', 'teste100');
    const before = await last.boundingBox();
    assert.ok(before.x + before.width <= 360);
    assert.ok(before.y > 740, 'table 100 starts below the screen');
    await last.scrollIntoViewIfNeeded();
    const after = await last.boundingBox();
    assert.ok(after.y + after.height <= 740, 'table 100 scrolled into view');
    const voltar = await control(page, 'fmapamesas', 'bvolta').boundingBox();
    assert.ok(after.y + after.height <= voltar.y, 'the last row is not hidden under "Voltar"');
    await page.screenshot({ path: `${big.dir}/../quorvel-mapa-100-fim.png` });

    // Each state's tile reads apart from every other's from a step away: their mean colours lie at
    // least 40 apart (of the 441 between black and white).
    const states = { free: 1, closing: 2, open: 3, idle: 58, joined: 7 };
    const means = {};
    for (const [state, n] of Object.entries(states)) {
      const tile = control(page, 'fmapamesas', `teste${n}`);
      await tile.scrollIntoViewIfNeeded();
      means[state] = await page.evaluate(meanColour, (await tile.screenshot()).toString('base64'));
    }
    const names = Object.keys(means);
    for (let i = 0; i < names.length; i++)
      for (let j = i + 1; j < names.length; j++) {
        const [a, b] = [means[names[i]], means[names[j]]];
        const d = Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
        assert.ok(d >= 40, `${names[i]} and ${names[j]} tiles are ${d.toFixed(0)} apart: ${JSON.stringify(means)}`);
      }

    // Joined table 7 cannot be tapped; table 3 shows its two lines.
    assert.equal(await control(page, 'fmapamesas', 'teste7').isDisabled(), true);
    await control(page, 'fmapamesas', 'teste3').scrollIntoViewIfNeeded();
    await control(page, 'fmapamesas', 'teste3').click();
    await waitTop(page, 'fmesa');
    assert.equal(await control(page, 'fmesa', 'grade').locator('li').count(), 2);
    await page.screenshot({ path: `${big.dir}/../quorvel-mesa.png` });
    assert.deepEqual(page.errors, []);
  } finally {
    const r = await big.stop();
    assert.equal(r.code, 0, big.log());
  }
});
