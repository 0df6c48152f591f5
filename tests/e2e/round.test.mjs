// The common rounds of a busy night, counted in taps on a 360 × 740 touch screen: "two beers and a
// steak to table 5, sent" from the table map, and "two beers to tab 101" from the main menu; the
// tickets they print. And the customer page searching as the waiter types.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startQuorvel, launch, phone, signIn, control, form, waitTop, topForm, root } from './lib.mjs';

let server, browser;
before(async () => { server = await startQuorvel('', [join(root, 'db/demo-service.sql')]); browser = await launch(); });
after(async () => { await browser?.close(); const r = await server?.stop(); assert.equal(r.code, 0, server.log()); });

// Taps as a finger makes them, counted; each one a double-tap time (300 ms) after the one before.
// A target below the fold is scrolled to first, as the waiter's thumb does (not counted).
function fingers(page) {
  let count = 0, last = 0;
  return {
    get count() { return count; },
    async tap(locator) {
      await locator.waitFor();
      await locator.scrollIntoViewIfNeeded();
      const b = await locator.boundingBox();
      await new Promise((ok) => setTimeout(ok, Math.max(0, last + 350 - Date.now())));
      await page.touchscreen.tap(b.x + b.width / 2, b.y + b.height / 2);
      last = Date.now();
      count++;
    },
  };
}

async function waitPrinted(name, text) {
  const deadline = Date.now() + 10000;
  let out = '';
  while (Date.now() < deadline) {
    out = server.decoded(name);
    if (out.includes(text)) return out;
    await new Promise((r) => setTimeout(r, 100));
  }
  return out;
}

const tickets = (decoded) => (decoded.match(/Setor:/g) || []).length;
const item = (page, form, list, text) => control(page, form, list).locator('li', { hasText: text });
const notice = (page, text) => page.locator('.q-notice', { hasText: text });

test('two beers and a steak to table 5, sent, in at most 8 taps from the table map', async () => {
  const page = await phone(browser);
  await signIn(page, server);
  await control(page, 'fmain', 'bmapamesas').click();
  await waitTop(page, 'fmapamesas');

  const f = fingers(page);
  await f.tap(control(page, 'fmapamesas', 'teste5'));
  await waitTop(page, 'fmesa');
  await f.tap(control(page, 'fmesa', 'badicionar'));
  await waitTop(page, 'fgrupos');
  await f.tap(item(page, 'fgrupos', 'grade', 'BEBIDAS'));
  await waitTop(page, 'fprodutosmesa');
  await f.tap(control(page, 'fprodutosmesa', 'bmais'));
  await page.waitForFunction(() => document.querySelector('.q-form[data-form="fprodutosmesa"] [data-name="tquantidade"]').value === '2');
  await f.tap(item(page, 'fprodutosmesa', 'grade', 'CERVEJA').locator('[data-acao="adiciona"]'));
  await notice(page, '2 × CERVEJA HEINEKEN LONG NECK — 1 item a enviar').waitFor();
  assert.equal(await topForm(page), 'fprodutosmesa', 'the list stays open after an add');
  await f.tap(item(page, 'fprodutosmesa', 'gradegrupos', 'PRATOS'));
  await item(page, 'fprodutosmesa', 'grade', 'PICANHA').waitFor();
  await f.tap(item(page, 'fprodutosmesa', 'grade', 'PICANHA').locator('[data-acao="adiciona"]'));
  await notice(page, '1 × PICANHA NA CHAPA — 2 itens a enviar').waitFor();
  await f.tap(control(page, 'fprodutosmesa', 'benviar'));
  await waitTop(page, 'fmapamesas');
  console.log(`# common round from the table map: ${f.count} taps`);
  assert.ok(f.count <= 8, `${f.count} taps`);

  const bar = await waitPrinted('BAR', 'CERVEJA');
  const cozinha = await waitPrinted('COZINHA', 'PICANHA');
  assert.match(bar, /MESA: 5/);
  assert.match(bar, /2,000 +CERVEJA HEINEKEN/);
  assert.match(cozinha, /1,000 +PICANHA NA CHAPA/);
  assert.equal(tickets(bar), 1);
  assert.equal(tickets(cozinha), 1);

  // Sent lines are listed; a line's transfer field has a label one can read, and the details'
  // "Voltar" takes a finger.
  await control(page, 'fmapamesas', 'teste5').click();
  await waitTop(page, 'fmesa');
  assert.equal(await control(page, 'fmesa', 'benviar').isVisible(), false, 'nothing left to send');
  await control(page, 'fmesa', 'grade').locator('li').first().click();
  await waitTop(page, 'feditaritem');
  const voltar = await form(page, 'feditaritem').locator('.q-close').boundingBox();
  assert.ok(voltar.width >= 44 && voltar.height >= 44, `Voltar ${voltar.width}×${voltar.height}`);
  await control(page, 'feditaritem', 'btransfere').click();
  await waitTop(page, 'fnumerotransfereprod');
  const [cor, fundo] = await control(page, 'fnumerotransfereprod', 'lvalor').evaluate((el) => {
    let b = el;
    while (b && ['transparent', 'rgba(0, 0, 0, 0)'].includes(getComputedStyle(b).backgroundColor)) b = b.parentElement;
    return [getComputedStyle(el).color, b ? getComputedStyle(b).backgroundColor : ''];
  });
  assert.notEqual(cor, fundo, 'the label stands out from its panel');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('two beers to tab 101 in 8 taps from the main menu', async () => {
  const page = await phone(browser);
  await signIn(page, server);
  const before = tickets(server.decoded('BAR'));

  const f = fingers(page);
  await f.tap(control(page, 'fmain', 'bcomandas'));
  await waitTop(page, 'fmapacomandas');
  await f.tap(form101(page));
  await waitTop(page, 'fescolhemesa');
  await f.tap(control(page, 'fescolhemesa', 'bconfirma'));
  await waitTop(page, 'ffuncoesmesa');
  await f.tap(control(page, 'ffuncoesmesa', 'bnovoorcamentom'));
  await waitTop(page, 'fgrupos');
  await f.tap(item(page, 'fgrupos', 'grade', 'BEBIDAS'));
  await waitTop(page, 'fprodutosmesa');
  await f.tap(control(page, 'fprodutosmesa', 'bmais'));
  await page.waitForFunction(() => document.querySelector('.q-form[data-form="fprodutosmesa"] [data-name="tquantidade"]').value === '2');
  await f.tap(item(page, 'fprodutosmesa', 'grade', 'CERVEJA').locator('[data-acao="adiciona"]'));
  await notice(page, '2 × CERVEJA HEINEKEN LONG NECK — 1 item a enviar').waitFor();
  await f.tap(control(page, 'fprodutosmesa', 'benviar'));
  await waitTop(page, 'fescolhemesa');
  console.log(`# two beers to tab 101 from the main menu: ${f.count} taps`);
  assert.ok(f.count <= 8, `${f.count} taps`);

  let bar = '';
  const deadline = Date.now() + 10000;
  while (tickets(bar = server.decoded('BAR')) === before && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
  assert.equal(tickets(bar), before + 1);
  assert.match(bar, /COMANDA: 101/);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

function form101(page) {
  return control(page, 'fmapacomandas', 'teste101');
}

test('the customer page finds as the waiter types, without accents and by bare digits', async () => {
  // A server of its own whose operator identifies the customer of a free table.
  const seed = join(server.dir, 'identifica.sql');
  writeFileSync(seed, "update param3 set mesaac27='true' where codigo=1;\n");
  const other = await startQuorvel('', [seed]);
  const page = await phone(browser);
  try {
    await customerSearch(page, other);
  } finally {
    await page.context().close();
    await other.stop();
  }
});

async function customerSearch(page, server) {
  await signIn(page, server);
  await control(page, 'fmain', 'bmapamesas').click();
  await waitTop(page, 'fmapamesas');
  await control(page, 'fmapamesas', 'teste9').click();
  await waitTop(page, 'fcliente');
  const pagina = page.frameLocator('.q-form[data-form="fcliente"] iframe');
  const linhas = pagina.locator('#tabelac tr');
  await linhas.first().waitFor();
  const campo = pagina.locator('#filtro-nome');
  for (const [busca, nome] of [['jose', 'JOSÉ CARLOS PEREIRA'], ['11144477735', 'JOSÉ CARLOS PEREIRA'],
    ['11222333000181', 'CONSTRUTORA HORIZONTE LTDA']]) {
    await campo.fill('');
    await campo.pressSequentially(busca, { delay: 30 });
    await page.waitForFunction((n) => {
      const doc = document.querySelector('.q-form[data-form="fcliente"] iframe').contentDocument;
      const rows = doc.querySelectorAll('#tabelac tr');
      return rows.length === 1 && rows[0].textContent.includes(n);
    }, nome);
    // No Enter, no reload: the field keeps what was typed.
    assert.equal(await campo.inputValue(), busca);
  }
  await linhas.first().locator('button').click();
  await waitTop(page, 'ffuncoesmesa');
  assert.deepEqual(page.errors, []);
}
