// Every screen on the smallest phone and on a common one: nothing clipped, every target a finger
// can hit (44 px at least); on a tablet the map and the products use the width; and a new phone's
// first visit to a usable sign-in costs at most 100 KB.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startQuorvel, launch, signIn, control, form, waitTop, usableAt, loaded } from './lib.mjs';

let server, browser;
before(async () => { server = await startQuorvel(); browser = await launch(); });
after(async () => { await browser?.close(); const r = await server?.stop(); assert.equal(r.code, 0, server.log()); });

async function device(width, height) {
  const context = await browser.newContext({ viewport: { width, height }, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  return page;
}

// What is wrong on the screen, in the browser: targets smaller than 44 px, controls and texts cut
// off by the screen or by a box that does not scroll, buttons whose caption does not fit. `scope`:
// a selector of the screen's parts, or anything else for the whole page (a frame's page).
function problems(scope) {
  const out = [];
  const seen = (el) => {
    const s = getComputedStyle(el);
    const r = el.getBoundingClientRect();
    return s.visibility !== 'hidden' && s.display !== 'none' && r.width > 0 && r.height > 0 &&
      !el.closest('.q-hidden') && !(el.closest('.modal') && !el.closest('.modal.in'));
  };
  const label = (el) => el.classList.contains('q-badge') ? `badge of ${label(el.parentElement)}`
    : el.dataset.name || el.id || (el.innerText || el.value || el.placeholder || el.tagName).trim().slice(0, 30);
  const roots = typeof scope === 'string' ? [...document.querySelectorAll(scope)] : [document.body];
  for (const el of roots.flatMap((r) => [...r.querySelectorAll('button, a, input, textarea, .q-list > li, .q-badge')])) {
    if (!seen(el) || el.type === 'hidden') continue;
    const r = el.getBoundingClientRect();
    // A badge is no target, but it must not be cut off either.
    const target = !el.classList.contains('q-badge');
    if (target && (r.width < 44 - 0.5 || r.height < 44 - 0.5)) out.push(`${label(el)}: ${Math.round(r.width)}×${Math.round(r.height)} px`);
    if (el.tagName === 'BUTTON') {
      // The badge sits on the corner on purpose: the caption is what must fit.
      const badge = el.querySelector('.q-badge');
      if (badge) badge.style.display = 'none';
      if (el.scrollHeight > el.clientHeight + 2 || el.scrollWidth > el.clientWidth + 2) out.push(`${label(el)}: caption does not fit`);
      if (badge) badge.style.display = '';
    }
    // Cut off: outside a box that hides what overflows (or the screen), unless a box between
    // them scrolls it into view.
    for (let box = el.parentElement; box; box = box.parentElement) {
      const s = getComputedStyle(box);
      if (/auto|scroll/.test(s.overflowY + s.overflowX)) {
        // A box that scrolls reaches what lies below and right of its start, nothing above it.
        const b = box.getBoundingClientRect();
        if (r.top - b.top + box.scrollTop < -1 || r.left - b.left + box.scrollLeft < -1)
          out.push(`${label(el)}: above or left of where ${box.dataset?.name || box.className} scrolls`);
        break;
      }
      const clips = box === document.documentElement || /hidden|clip/.test(s.overflowY + s.overflowX);
      if (!clips) continue;
      const b = box === document.documentElement ? { left: 0, top: 0, right: innerWidth, bottom: innerHeight } : box.getBoundingClientRect();
      if (r.left < b.left - 1 || r.right > b.right + 1 || r.top < b.top - 1 || r.bottom > b.bottom + 1) {
        out.push(`${label(el)}: cut off by ${box.dataset?.name || box.className || box.tagName}`);
        break;
      }
    }
  }
  // Texts that cannot be read on their background (white on white): 3:1 at least.
  const rgb = (c) => (c.match(/[\d.]+/g) || []).map(Number);
  const lum = ([r, g, b]) => [r, g, b].map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; })
    .reduce((n, v, i) => n + v * [0.2126, 0.7152, 0.0722][i], 0);
  for (const el of roots.flatMap((r) => [...r.querySelectorAll('.q-label, label')])) {
    if (!seen(el) || !el.innerText.trim()) continue;
    let back = el;
    while (back && (rgb(getComputedStyle(back).backgroundColor)[3] === 0 || getComputedStyle(back).backgroundColor === 'transparent'))
      back = back.parentElement;
    const [a, b] = [lum(rgb(getComputedStyle(el).color)), lum(rgb(back ? getComputedStyle(back).backgroundColor : 'rgb(255,255,255)'))];
    const ratio = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
    if (ratio < 3) out.push(`${label(el)}: text ${ratio.toFixed(2)}:1 on its background`);
  }
  return out;
}

// Whether the demo operator identifies the customer of a new table or tab (read at sign-in).
function identifyCustomers(on) {
  const sql = join(server.dir, 'cliente.sql');
  writeFileSync(sql, `CONNECT '${server.db}' USER 'SYSDBA' PASSWORD 'masterkey';
update param3 set mesaac27='${on}' where codigo=1;
COMMIT;
`);
  execFileSync('isql-fb', ['-q', '-ch', 'UTF8', '-b', '-i', sql], { stdio: 'pipe' });
}

test('every screen fits 320 × 568 and 360 × 740, and every target takes a finger', async () => {
  identifyCustomers(true);  // the customer page is one of the screens

  for (const [width, height, mesa] of [[320, 568, 3], [360, 740, 6]]) {
    const page = await device(width, height);
    const signin = page.frameLocator('.q-form[data-form="facesso"] iframe');
    const cliente = page.frameLocator('.q-form[data-form="fcliente"] iframe');
    const button = (f, text) => form(page, f).locator('.q-button', { hasText: text });
    const dialog = page.locator('.q-dialog');
    const screens = [
      ['sign-in', 'facesso', signin, async () => { await page.goto(server.url); await signin.locator('#emaillogin').waitFor(); }],
      ['database path', 'facesso', signin, async () => {
        await signin.locator('text=Configurar banco').click();
        await signin.locator('#emailc').waitFor({ state: 'visible' });
        await page.waitForTimeout(400);  // the dialog's fade
      }],
      ['message', '.q-dialog', null, async () => {
        await signin.locator('#emailc').fill(server.db);
        await signin.locator('button', { hasText: 'Testar Conexão' }).click();
        await dialog.waitFor();
      }],
      ['waiter code', 'facesso', signin, async () => {
        await dialog.locator('button', { hasText: 'OK' }).click();
        await signin.locator('#emaillogin').fill('demo');
        await signin.locator('#senhalogin').fill('demo');
        await signin.locator('button', { hasText: 'Entrar' }).click();
        await signin.locator('#senhaatendente').waitFor({ state: 'visible' });
        await page.waitForTimeout(400);
      }],
      ['main menu', 'fmain', null, async () => {
        await signin.locator('#senhaatendente').fill('1234');
        await signin.locator('#myModalVendedor button', { hasText: 'Confirmar' }).click();
        await waitTop(page, 'fmain');
      }],
      ['table map', 'fmapamesas', null, async () => {
        await control(page, 'fmain', 'bmapamesas').click();
        await waitTop(page, 'fmapamesas');
      }],
      ['customers', 'fcliente', cliente, async () => {
        await control(page, 'fmapamesas', `teste${mesa}`).click();
        await waitTop(page, 'fcliente');
        await cliente.locator('#tabelac tr').first().waitFor();
      }],
      ['table functions', 'ffuncoesmesa', null, async () => {
        await cliente.locator('#tabelac tr').first().locator('button').click();
        await waitTop(page, 'ffuncoesmesa');
      }],
      ['change number', 'fnumtrocarmesa', null, async () => {
        await control(page, 'ffuncoesmesa', 'btrocamesa').click();
        await waitTop(page, 'fnumtrocarmesa');
      }],
      ['join', 'fjuntamesa', null, async () => {
        await button('fnumtrocarmesa', 'Cancelar').click();
        await waitTop(page, 'ffuncoesmesa');
        await control(page, 'ffuncoesmesa', 'bjuntarmesa').click();
        await waitTop(page, 'fjuntamesa');
      }],
      ['release', 'fliberarmesa', null, async () => {
        await button('fjuntamesa', 'Cancelar').click();
        await waitTop(page, 'ffuncoesmesa');
        await control(page, 'ffuncoesmesa', 'bliberar').click();
        await waitTop(page, 'fliberarmesa');
      }],
      ['partial bill prompt', '.q-dialog', null, async () => {
        await button('fliberarmesa', 'Cancelar').click();
        await waitTop(page, 'ffuncoesmesa');
        await control(page, 'ffuncoesmesa', 'brelatoriosm').click();
        await dialog.waitFor();
      }],
      ['bill of chosen lines', 'fcontaitens', null, async () => {
        await dialog.locator('button', { hasText: 'Cancelar' }).click();
        await control(page, 'ffuncoesmesa', 'bparcialitens').click();
        await waitTop(page, 'fcontaitens');
      }],
      ['groups', 'fgrupos', null, async () => {
        await control(page, 'fcontaitens', 'bvolta').click();
        await waitTop(page, 'ffuncoesmesa');
        await control(page, 'ffuncoesmesa', 'bnovoorcamentom').click();
        await waitTop(page, 'fgrupos');
      }],
      ['products', 'fprodutosmesa', null, async () => {
        await control(page, 'fgrupos', 'grade').locator('li', { hasText: 'BEBIDAS' }).click();
        await waitTop(page, 'fprodutosmesa');
        await control(page, 'fprodutosmesa', 'grade').locator('li').first().waitFor();
      }],
      ['variants', 'fgrade', null, async () => {
        await control(page, 'fprodutosmesa', 'tdescricao').fill('suco');
        await control(page, 'fprodutosmesa', 'grade').locator('li', { hasText: 'SUCO NATURAL' }).click();
        await waitTop(page, 'fgrade');
      }],
      ['quantity', 'fquantidadeproduto', null, async () => {
        await control(page, 'fgrade', 'grade').locator('li').first().click();
        await waitTop(page, 'fquantidadeproduto');
        // The stepper: minus on the left of the quantity, plus on its right.
        const [menos, qtde, mais] = await Promise.all(['bsubtrai1', 'tquantidade', 'bsoma1']
          .map((n) => control(page, 'fquantidadeproduto', n).boundingBox()));
        assert.ok(menos.x + menos.width <= qtde.x && qtde.x + qtde.width <= mais.x, 'minus, quantity, plus');
      }],
      ['groups with a line to send', 'fgrupos', null, async () => {
        await control(page, 'fquantidadeproduto', 'bconfirmaqtde').click();
        await waitTop(page, 'fprodutosmesa');
        await control(page, 'fprodutosmesa', 'bsairm').click();
        await waitTop(page, 'fgrupos');
        await control(page, 'fgrupos', 'benviar').locator('.q-badge', { hasText: '1' }).waitFor();
      }],
      ['send question', '.q-dialog', null, async () => {
        await control(page, 'fgrupos', 'bsairm').click();
        await dialog.waitFor();
      }],
      ['table with a line', 'fmesa', null, async () => {
        await dialog.locator('button', { hasText: 'Sim' }).click();
        await waitTop(page, 'fmapamesas');
        await control(page, 'fmapamesas', `teste${mesa}`).click();
        await waitTop(page, 'fmesa');
      }],
      ['line details', 'feditaritem', null, async () => {
        // One tap opens a line.
        await control(page, 'fmesa', 'grade').locator('li').first().click();
        await waitTop(page, 'feditaritem');
      }],
      ['line transfer', 'fnumerotransfereprod', null, async () => {
        await control(page, 'feditaritem', 'btransfere').click();
        await waitTop(page, 'fnumerotransfereprod');
      }],
      ['tab map', 'fmapacomandas', null, async () => {
        // Each screen's own way out, down to the main menu.
        for (let top; (top = await page.evaluate(() => window.quorvel.topForm())) !== 'fmain';) {
          await form(page, top).locator('.q-close, .q-button', { hasText: /^(Cancelar|Voltar)$/ }).first().click();
          await page.waitForFunction((n) => window.quorvel.topForm() !== n, top);
        }
        await control(page, 'fmain', 'bcomandas').click();
        await waitTop(page, 'fmapacomandas');
      }],
      ['tab number', 'fescolhemesa', null, async () => {
        await control(page, 'fmapacomandas', 'teste').click();
        await waitTop(page, 'fcliente');
        await cliente.locator('#tabelac tr').first().locator('button').click();
        await waitTop(page, 'fescolhemesa');
      }],
      ['tab functions', 'ffuncoesmesa', null, async () => {
        await control(page, 'fescolhemesa', 'tnumeromesa').fill(String(110 + mesa));
        await control(page, 'fescolhemesa', 'bconfirma').click();
        await waitTop(page, 'ffuncoesmesa');
      }],
    ];
    const found = [];
    for (const [name, scope, frame, go] of screens) {
      try { await go(); } catch (e) { await page.screenshot({ path: `/tmp/fshots/fail-${name}.png` }); throw e; }
      await page.waitForTimeout(150);
      // QUORVEL_SHOTS=folder: a picture of each screen there, to look at.
      if (process.env.QUORVEL_SHOTS) await page.screenshot({ path: join(process.env.QUORVEL_SHOTS, `${width}x${height}-${name}.png`) });
      const where = scope.startsWith('.') ? scope : `.q-form[data-form="${scope}"]`;
      for (const p of await page.evaluate(problems, where)) found.push(`${width}×${height} ${name}: ${p}`);
      if (frame) for (const p of await frame.locator('body').evaluate(problems)) found.push(`${width}×${height} ${name} (page): ${p}`);
    }
    assert.deepEqual(found, []);

    // In tab mode the buttons a tab cannot use look so: faded and grey.
    for (const name of ['btrocamesa', 'bjuntarmesa', 'bliberar']) {
      const look = await control(page, 'ffuncoesmesa', name).evaluate((el) => {
        const s = getComputedStyle(el);
        return { disabled: el.disabled, opacity: Number(s.opacity), filter: s.filter };
      });
      assert.ok(look.disabled && look.opacity <= 0.5 && /grayscale/.test(look.filter), `${name} looks disabled: ${JSON.stringify(look)}`);
    }
    assert.deepEqual(page.errors, []);
    await page.context().close();
  }
});

test('on a 768 × 1024 tablet the map and the products use the width', async () => {
  const page = await device(768, 1024);
  await signIn(page, server);
  await control(page, 'fmain', 'bmapamesas').click();
  await waitTop(page, 'fmapamesas');
  const tiles = await form(page, 'fmapamesas').locator('[data-name^="teste"]').evaluateAll((els) =>
    els.map((e) => e.getBoundingClientRect()).map((r) => ({ left: r.left, right: r.right, top: r.top, height: r.height })));
  const firstRow = tiles.filter((t) => Math.abs(t.top - tiles[0].top) < 1);
  assert.ok(firstRow.length >= 5, `${firstRow.length} tables to a row`);
  assert.ok(firstRow.at(-1).right - firstRow[0].left > 0.9 * 768, 'the first row spans the width');
  assert.ok(tiles.every((t) => t.height >= 96), 'tables large enough to read at arm\'s length');

  // A new table: the customer first when the operator identifies them (as the test before set).
  await control(page, 'fmapamesas', 'teste8').click();
  await page.waitForFunction(() => ['fcliente', 'fmesa'].includes(window.quorvel.topForm()));
  if (await page.evaluate(() => window.quorvel.topForm()) === 'fcliente') {
    await page.frameLocator('.q-form[data-form="fcliente"] iframe').locator('#tabelac tr button').first().click();
  } else {
    await control(page, 'fmesa', 'bconfirma').click();
  }
  await waitTop(page, 'ffuncoesmesa');
  await control(page, 'ffuncoesmesa', 'bnovoorcamentom').click();
  await waitTop(page, 'fgrupos');
  await control(page, 'fgrupos', 'grade').locator('li', { hasText: 'BEBIDAS' }).click();
  await waitTop(page, 'fprodutosmesa');
  const produtos = control(page, 'fprodutosmesa', 'grade').locator('li');
  await produtos.nth(1).waitFor();
  const [a, b] = [await produtos.nth(0).boundingBox(), await produtos.nth(1).boundingBox()];
  assert.ok(Math.abs(a.y - b.y) < 1 && b.x > a.x + a.width - 1, 'products stand in columns');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a new phone reaches a usable sign-in in at most 100 KB', async () => {
  const page = await device(360, 740);
  await page.goto(server.url);
  await page.waitForFunction(usableAt, null, { timeout: 20000 });
  const usable = await page.evaluate(usableAt);
  await page.waitForTimeout(1500);  // what comes after, to tell it apart
  const entries = await page.evaluate(loaded);
  const before = entries.filter(([t, , , deferred]) => t <= usable && !deferred);
  const bytes = before.reduce((n, [, b]) => n + b, 0);
  assert.ok(bytes <= 100 * 1024, `${bytes} bytes before the sign-in is usable:\n${before.map(([, b, u]) => `${b} ${u}`).join('\n')}`);
  // The icons came cut to those in use, and the background picture after the form.
  assert.ok(before.every(([, b, u]) => !/\.woff2/.test(u) || b < 8 * 1024), 'icon fonts cut');
  assert.ok(entries.some(([t, , u]) => /images2\.jpg/.test(u) && t > usable), 'the picture comes once the form is usable');
  await page.context().close();
});
