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

  // The answers to the "sync" events the other phone sends when its channel says "changed".
  const synced = [];
  other.on('response', async (r) => {
    if (!r.url().endsWith('/api/event') || !(r.request().postData() || '').includes('"sync"')) return;
    try { synced.push(await r.text()); } catch (e) { /* page closing */ }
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
  assert.ok(synced.some((t) => t.includes('teste5')), `the new colour came with a sync: ${JSON.stringify(synced)}`);
  assert.deepEqual(one.errors, []);
  assert.deepEqual(other.errors, []);
});
