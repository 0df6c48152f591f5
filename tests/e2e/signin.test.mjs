// The sign-in road in a phone-sized Chromium: path dialog, operator, waiter, main menu.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startQuorvel, launch, phone, signIn, control, form, dismissMessage, waitTop } from './lib.mjs';

let server, browser;
before(async () => { server = await startQuorvel(); browser = await launch(); });
after(async () => { await browser?.close(); const r = await server?.stop(); assert.equal(r.code, 0, server.log()); });

test('a waiter signs in and sees the main menu with its counters', async () => {
  const page = await phone(browser);
  await page.goto(server.url);
  const f = page.frameLocator('.q-form[data-form="facesso"] iframe');
  // Without a path the page asks for one.
  await f.locator('#emaillogin').fill('demo');
  await f.locator('#senhalogin').fill('demo');
  await f.locator('button', { hasText: 'Entrar' }).click();
  await dismissMessage(page, 'Configure o caminho do seu banco');
  await page.screenshot({ path: `${server.dir}/../quorvel-signin.png` });

  await signIn(page, server);
  assert.equal(await control(page, 'fmain', 'bcomandas').locator('.q-badge').innerText(), '0');
  assert.equal(await control(page, 'fmain', 'bmapamesas').locator('.q-badge').innerText(), '0 / 20');
  // Legible on a 360 px phone: the menu buttons lie within the screen, side by side.
  const a = await control(page, 'fmain', 'bcomandas').boundingBox();
  const b = await control(page, 'fmain', 'bmapamesas').boundingBox();
  assert.ok(a.x >= 0 && b.x + b.width <= 360, 'menu buttons fit the screen');
  assert.equal(Math.round(a.y), Math.round(b.y));
  const sair = await control(page, 'fmain', 'bsairm').boundingBox();
  assert.ok(sair.y + sair.height <= 740 && sair.width > 300, '"Sair" spans the bottom');
  assert.deepEqual(page.errors, []);

  // "Sair" ends the session: a new one starts at the sign-in page.
  await control(page, 'fmain', 'bsairm').click();
  await waitTop(page, 'facesso');
});

test('a wrong waiter code keeps the dialog open with the message', async () => {
  const page = await phone(browser);
  await page.goto(server.url);
  const f = page.frameLocator('.q-form[data-form="facesso"] iframe');
  await f.locator('text=Configurar banco').click();
  await f.locator('#emailc').fill(server.db);
  await f.locator('button', { hasText: 'Testar Conexão' }).click();
  await dismissMessage(page, 'Conectado com sucesso');
  await f.locator('#emaillogin').fill('DEMO');
  await f.locator('#senhalogin').fill('errada');
  await f.locator('button', { hasText: 'Entrar' }).click();
  await dismissMessage(page, 'Senha inválida');
  await f.locator('#senhalogin').fill('demo');
  await f.locator('button', { hasText: 'Entrar' }).click();
  await f.locator('#senhaatendente').waitFor({ state: 'visible' });
  await f.locator('#senhaatendente').fill('12ab99');  // the mask keeps digits only
  assert.equal(await f.locator('#senhaatendente').inputValue(), '1299');
  await f.locator('#myModalVendedor button', { hasText: 'Confirmar' }).click();
  await dismissMessage(page, 'Não achei nenhum Atendente/Garçom');
  assert.ok(await f.locator('#senhaatendente').isVisible());
});

test('a restart of Quorvel brings a signed-in phone back to its main menu, no sign-in', async () => {
  const page = await phone(browser);
  await signIn(page, server);
  await control(page, 'fmain', 'bmapamesas').click();
  await waitTop(page, 'fmapamesas');
  const r = await server.restart();
  assert.equal(r.code, 0, server.log());
  // The phone finds its session gone, starts a new one, and its shift credential signs it in.
  await page.waitForFunction(() => window.quorvel && window.quorvel.topForm() === 'fmain', null, { timeout: 30000 });
  assert.equal(await form(page, 'facesso').count(), 0);
  await control(page, 'fmain', 'bmapamesas').click();
  await waitTop(page, 'fmapamesas');
  // Script cannot read the credential or the browser's key.
  assert.equal(await page.evaluate(() => document.cookie.includes('quorvel_')), false);
  assert.deepEqual(page.errors, []);
});

test('pages run only the server\'s own script files: eval and inline script are refused', async () => {
  const page = await phone(browser);
  for (const path of ['/', '/client/signin.js']) {
    const answer = await page.request.get(server.url.replace(/\/$/, '') + path);
    const policy = answer.headers()['content-security-policy'] || '';
    assert.equal(policy.split(';').map((d) => d.trim()).find((d) => d.startsWith('script-src')), "script-src 'self'", path);
  }
  await page.goto(server.url);
  const f = page.frameLocator('.q-form[data-form="facesso"] iframe');
  await f.locator('#emaillogin').waitFor();
  // Tried in the page and in the sign-in frame's page, which inherits the page's policy: a string
  // given to the timer is code made from text (the page's own turn, not the test's), and an
  // element with a script in it.
  const tries = () => new Promise((done) => {
    setTimeout('window.quorvelTextRan = true;', 0);
    const s = document.createElement('script');
    s.textContent = 'window.quorvelInlineRan = true;';
    document.body.appendChild(s);
    // Timers run in the order they were set: the text's (had it been allowed) before this one.
    setTimeout(() => done({ text: !!window.quorvelTextRan, inline: !!window.quorvelInlineRan }), 0);
  });
  const frame = page.frames().find((x) => x !== page.mainFrame());
  for (const where of [page.mainFrame(), frame])
    assert.deepEqual(await where.evaluate(tries), { text: false, inline: false });
  assert.ok(page.errors.length >= 4 && page.errors.every((e) => /Content Security Policy/i.test(e)), page.errors.join('\n'));
  page.errors.length = 0;

  // The whole sign-in works under it (the waiter dialog is opened by a named call into the page).
  await signIn(page, server);
  assert.deepEqual(page.errors, []);
});
