// Two phones on the table map: a table opened on one turns blue on the other through the push
// channel, not by the map's 5-second timer.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startQuorvel, launch, phone, signIn, control, waitTop } from './lib.mjs';

let server, browser;
before(async () => { server = await startQuorvel(); browser = await launch(); });
after(async () => { await browser?.close(); const r = await server?.stop(); assert.equal(r.code, 0, server.log()); });

// The state's word on the tile (the tile's fill changes with it).
const GREEN = '"Livre"';
const BLUE = '"Aberta"';

function tileWord(page, n) {
  return control(page, 'fmapamesas', `teste${n}`).evaluate((el) => getComputedStyle(el, '::before').content);
}

test('a table opened on one phone turns blue on the other without waiting for the timer', async () => {
  const one = await phone(browser);
  const other = await phone(browser);
  for (const page of [one, other]) {
    await signIn(page, server);
    await control(page, 'fmain', 'bmapamesas').click();
    await waitTop(page, 'fmapamesas');
  }
  assert.equal(await tileWord(other, 5), GREEN);

  // The answers of the other phone's push channel: they carry the difference itself.
  const pushed = [];
  other.on('response', async (r) => {
    if (!r.url().endsWith('/api/poll')) return;
    try { pushed.push(await r.text()); } catch (e) { /* page closing */ }
  });

  await control(one, 'fmapamesas', 'teste5').click();
  await waitTop(one, 'fmesa');
  await control(one, 'fmesa', 'bconfirma').click();
  await waitTop(one, 'ffuncoesmesa');

  // A generous bound, well under the timer's period: this checks the road, not the speed.
  await other.waitForFunction((blue) => {
    const el = document.querySelector('.q-form[data-form="fmapamesas"] [data-name="teste5"]');
    return el && getComputedStyle(el, '::before').content === blue;
  }, BLUE, { timeout: 3000 });
  assert.ok(pushed.some((t) => t.includes('teste5')), `the new colour came over the channel: ${JSON.stringify(pushed)}`);
  assert.deepEqual(one.errors, []);
  assert.deepEqual(other.errors, []);
});

test('two phones on table 3: each sees the other\'s add and send on its open table screen', async () => {
  const one = await phone(browser);
  const other = await phone(browser);
  for (const page of [one, other]) {
    await signIn(page, server);
    await control(page, 'fmain', 'bmapamesas').click();
    await waitTop(page, 'fmapamesas');
    await control(page, 'fmapamesas', 'teste3').click();
    await waitTop(page, 'fmesa');
  }
  const linhas = (page) => control(page, 'fmesa', 'grade').locator('li');
  assert.equal(await linhas(other).count(), 0);

  // One adds a chopp from the product list; the other's table screen shows it, not sent yet.
  await control(one, 'fmesa', 'badicionar').click();
  await waitTop(one, 'fgrupos');
  await control(one, 'fgrupos', 'grade').locator('li', { hasText: 'BEBIDAS' }).click();
  await waitTop(one, 'fprodutosmesa');
  await control(one, 'fprodutosmesa', 'grade').locator('li', { hasText: 'CHOPP' }).locator('[data-acao="adiciona"]').click();
  // A generous bound: this checks the road (push, sync), not the speed.
  await linhas(other).filter({ hasText: 'CHOPP PILSEN' }).filter({ hasText: 'Não enviado' }).waitFor({ timeout: 5000 });
  await control(other, 'fmesa', 'benviar').locator('.q-badge', { hasText: '1' }).waitFor({ timeout: 5000 });

  // The other sends it from its own table screen; the first phone's Enviar follows.
  await control(other, 'fmesa', 'benviar').click();
  await linhas(other).filter({ hasText: 'Em produção' }).waitFor({ timeout: 5000 });
  await one.waitForFunction(() => {
    const b = document.querySelector('.q-form[data-form="fprodutosmesa"] [data-name="benviar"]');
    return b && b.disabled;
  }, null, { timeout: 5000 });
  await control(one, 'fprodutosmesa', 'bsairm').click();
  await waitTop(one, 'fgrupos');
  await control(one, 'fgrupos', 'bsairm').click();
  await waitTop(one, 'fmapamesas');
  await control(one, 'fmapamesas', 'teste3').click();
  await waitTop(one, 'fmesa');
  await linhas(one).filter({ hasText: 'Em produção' }).waitFor();
  assert.deepEqual(one.errors, []);
  assert.deepEqual(other.errors, []);
});

test('an answer that overtakes the push channel\'s waits for it, and both are applied in turn', async () => {
  const one = await phone(browser);
  const other = await phone(browser);
  // The other phone's channel answer that brings table 6 is held on its way, as on a slow
  // connection (set up before the page starts: a request already on its way is not seen).
  let release;
  const released = new Promise((ok) => { release = ok; });
  let armed = false, held = false, onHold;
  const holding = new Promise((ok) => { onHold = ok; });
  await other.route('**/api/poll', async (route) => {
    let answer;
    try { answer = await route.fetch(); } catch (e) { return; /* the page is closing */ }
    if (armed && !held && (await answer.text()).includes('"teste6"')) {
      held = true;
      onHold();
      await released;
    }
    await route.fulfill({ response: answer }).catch(() => {});
  });
  for (const page of [one, other]) {
    await signIn(page, server);
    await control(page, 'fmain', 'bmapamesas').click();
    await waitTop(page, 'fmapamesas');
  }
  armed = true;
  await control(one, 'fmapamesas', 'teste6').click();
  await waitTop(one, 'fmesa');
  await control(one, 'fmesa', 'bconfirma').click();
  await waitTop(one, 'ffuncoesmesa');
  await holding;
  const before = await other.evaluate(() => window.quorvel.state.answered);
  // "Voltar" on the other phone: its answer comes first and waits for the channel's.
  await control(other, 'fmapamesas', 'bvolta').click();
  await other.waitForFunction(() => Object.keys(window.quorvel.state.early).length >= 1);
  assert.equal(await other.evaluate(() => window.quorvel.topForm()), 'fmapamesas');
  release();
  await waitTop(other, 'fmain');
  assert.ok(await other.evaluate(() => window.quorvel.state.answered) >= before + 2);
  await other.unrouteAll({ behavior: 'ignoreErrors' });
  assert.deepEqual(other.errors, []);
});
