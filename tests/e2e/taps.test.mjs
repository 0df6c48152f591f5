// Taps on a touch screen: a tap begun on a screen that just appeared counts at once, one whose
// finger went down on the screen before (and came up on the new one) does nothing, and says so.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startQuorvel, launch, phone, signIn, control, waitTop, topForm } from './lib.mjs';

let server, browser;
before(async () => { server = await startQuorvel(); browser = await launch(); });
after(async () => { await browser?.close(); const r = await server?.stop(); assert.equal(r.code, 0, server.log()); });

async function center(locator) {
  const b = await locator.boundingBox();
  return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
}

// A waiter's tap, once the browser's double-tap time (300 ms) has passed since the one before:
// two quick taps at one place are a double tap, which the client does not let reach a new screen.
let lastTap = 0;
async function tap(page, locator) {
  const p = await center(locator);
  await new Promise((ok) => setTimeout(ok, Math.max(0, lastTap + 350 - Date.now())));
  await page.touchscreen.tap(p.x, p.y);
  lastTap = Date.now();
}

// Holds the answers of the session's events until `release()`: the next screen appears when the
// test says, with a finger already down.
function holdAnswers(page) {
  let open;
  const gate = new Promise((ok) => { open = ok; });
  const held = [];
  const handler = (route) => {
    held.push((async () => {
      const response = await route.fetch();
      await gate;
      await route.fulfill({ response });
    })());
  };
  return {
    start: () => page.route('**/api/event', handler),
    release: async () => {
      open();
      await Promise.all(held);
      await page.unroute('**/api/event', handler);
    },
  };
}

test('a tap begun on a new screen counts at once; one begun on the screen before does nothing', async () => {
  const page = await phone(browser);
  const cdp = await page.context().newCDPSession(page);
  await signIn(page, server);
  await tap(page, control(page, 'fmain', 'bmapamesas'));
  await waitTop(page, 'fmapamesas');
  await tap(page, control(page, 'fmapamesas', 'teste4'));
  await waitTop(page, 'fmesa');

  // Where "Adicionar Produtos" of the table's functions lies once they open.
  await tap(page, control(page, 'fmesa', 'bconfirma'));
  await waitTop(page, 'ffuncoesmesa');
  const adicionar = await center(control(page, 'ffuncoesmesa', 'bnovoorcamentom'));
  await tap(page, control(page, 'ffuncoesmesa', 'bsairm'));
  await waitTop(page, 'fmapamesas');
  await tap(page, control(page, 'fmapamesas', 'teste4'));
  await waitTop(page, 'fmesa');

  // The ghost: "Confirmar Mesa", and while its answer is on its way the finger goes down where
  // "Adicionar Produtos" will be; the functions appear under it, and it comes up on them.
  const hold = holdAnswers(page);
  await hold.start();
  await tap(page, control(page, 'fmesa', 'bconfirma'));
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: adicionar.x, y: adicionar.y }] });
  await hold.release();
  await waitTop(page, 'ffuncoesmesa');
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await page.locator('.q-ignored', { hasText: 'Toque ignorado' }).waitFor();
  await page.waitForTimeout(500);
  assert.equal(await topForm(page), 'ffuncoesmesa', 'the ghost tap opened nothing');

  // A deliberate tap 120 ms after the functions appeared counts.
  await tap(page, control(page, 'ffuncoesmesa', 'bsairm'));
  await waitTop(page, 'fmapamesas');
  await tap(page, control(page, 'fmapamesas', 'teste4'));
  await waitTop(page, 'fmesa');
  await tap(page, control(page, 'fmesa', 'bconfirma'));
  await waitTop(page, 'ffuncoesmesa');
  const since = await page.evaluate(() => performance.now() - window.quorvel.shownAt());
  await page.waitForTimeout(Math.max(0, 120 - since));
  await page.touchscreen.tap(adicionar.x, adicionar.y);
  await waitTop(page, 'fgrupos');
  const after = await page.evaluate(() => window.quorvel.lastTapAfterShown());
  // Measured on the page, the tap began well inside the 300 ms that used to swallow every tap.
  assert.ok(after < 300, `the tap began ${after} ms after the screen appeared`);
  assert.deepEqual(page.errors, []);
});
