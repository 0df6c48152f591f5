// The road in WebKit, the engine of Safari on the iPhones and iPads many restaurants use: at 375 ×
// 812 a waiter signs in, sends a round (the table functions menu whole on the way) and presses
// Back three times without leaving Quorvel; at 1024 × 768 the kitchen board shows the round laid
// out as Chromium lays it out. No script error on the way.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startQuorvel, launch, tablet, signInKitchen } from './lib.mjs';
import { startWebKit, signIn, waitTop, ctl } from './webkit.mjs';

const KITCHEN = `[kitchen]
display = true
[kitchen.stations]
Cozinha = '\\\\CAIXA\\COZINHA'
`;

let server, webkit, chromium;
before(async () => { server = await startQuorvel(KITCHEN); webkit = await startWebKit(); });
after(async () => {
  await webkit?.stop();
  await chromium?.close();
  const r = await server?.stop();
  assert.equal(r.code, 0, server.log());
});

// What goes wrong in the page from now on, and which event each history entry the page adds
// comes from: WebKit skips on Back an entry added without a recent gesture of the user.
const watch = `function () {
  window.seen = { errors: [], pushes: [] };
  addEventListener('error', function (e) { seen.errors.push(String(e.message)); });
  addEventListener('unhandledrejection', function (e) { seen.errors.push(String(e.reason)); });
  var error = console.error;
  console.error = function () { seen.errors.push([].join.call(arguments, ' ')); return error.apply(console, arguments); };
  var push = history.pushState;
  history.pushState = function () { seen.pushes.push(window.event ? window.event.type : 'no event'); return push.apply(history, arguments); };
  return true;
}`;

// The n-th item (1-based) of a list whose text holds `text`.
const itemWith = (formName, list, text) => `function () {
  var items = document.querySelectorAll('${ctl(formName, list)} li');
  for (var i = 0; i < items.length; i++) if (items[i].textContent.indexOf('${text}') >= 0) return i + 1;
}`;

async function tapItem(w, formName, list, text, inside = '') {
  const n = await w.waitFor(itemWith(formName, list, text), `${text} in ${formName}.${list}`);
  await w.click(`${ctl(formName, list)} li:nth-child(${n}) ${inside}`);
}

// Where the board puts its parts, relative to the board, and where each card's head and lines
// put their first words, relative to their own box: the same numbers in both engines.
const board = () => {
  const box = (e, from) => {
    const r = e.getBoundingClientRect(), o = from.getBoundingClientRect();
    return [Math.round(r.left - o.left), Math.round(r.top - o.top), Math.round(r.width)];
  };
  const f = document.querySelector('.q-form[data-form="fcozinha"]');
  const cards = [...f.querySelectorAll('[data-name^="c_"]')];
  return {
    parts: ['.CozinhaTopo', '.CozinhaTotais', '.CozinhaCartoes'].map((s) => box(f.querySelector(s), f)),
    cards: cards.map((c) => ({
      at: box(c, f),
      head: box(c.querySelector('.ck-mesa'), c.querySelector('.CozinhaCabeca')),
      time: box(c.querySelector('.ck-tempo'), c.querySelector('.CozinhaCabeca')),
      lines: [...c.querySelectorAll('.CozinhaLinha')].map((l) => box(l.querySelector('.ck-qtd'), l)),
    })),
  };
};

// Numbers that differ by a font's rounding are the same.
function near(a, b, path = 'board') {
  if (typeof a === 'number') return assert.ok(Math.abs(a - b) <= 3, `${path}: WebKit ${a}, Chromium ${b}`);
  assert.equal(Object.keys(a).length, Object.keys(b).length, `${path}: ${JSON.stringify(a)} against ${JSON.stringify(b)}`);
  for (const k of Object.keys(a)) near(a[k], b[k], `${path}.${k}`);
}

test('in WebKit a round is sent, Back three times stays in Quorvel, the kitchen board reads as in Chromium', async () => {
  const w = await webkit.window(375, 812);
  // The tab had a page before Quorvel: Back must not fall back to it.
  await w.goto('data:text/html,<title>antes</title><p>antes</p>');
  await signIn(w, server);
  await w.eval(watch);

  await w.click(ctl('fmain', 'bmapamesas'));
  await waitTop(w, 'fmapamesas');
  await w.click(ctl('fmapamesas', 'teste5'));
  await waitTop(w, 'fmesa');
  await w.click(ctl('fmesa', 'bconfirma'));
  await waitTop(w, 'ffuncoesmesa');
  // The menu's bottom bar holds its "Sair" whole (WebKit knows no min-height: min-content).
  const sair = await w.eval(`function () {
    var b = document.querySelector('${ctl('ffuncoesmesa', 'bsairm')}').getBoundingClientRect();
    var bar = document.querySelector('${ctl('ffuncoesmesa', 'UnimPanel3')}').getBoundingClientRect();
    return { button: b.height, inside: b.top >= bar.top && b.bottom <= bar.bottom };
  }`);
  assert.deepEqual(sair, { button: 44, inside: true });
  await w.click(ctl('ffuncoesmesa', 'bnovoorcamentom'));
  await waitTop(w, 'fgrupos');
  await tapItem(w, 'fgrupos', 'grade', 'PRATOS');
  await waitTop(w, 'fprodutosmesa');
  // The add button stands beside the product's text, not over it.
  const beside = await w.eval(`function () {
    var li = document.querySelector('${ctl('fprodutosmesa', 'grade')} li');
    var add = li.querySelector('.BotaoItem').getBoundingClientRect();
    var words = document.createTreeWalker(li, NodeFilter.SHOW_TEXT), right = 0, range = document.createRange();
    while (words.nextNode()) {
      range.selectNodeContents(words.currentNode);
      [].forEach.call(range.getClientRects(), function (r) { right = Math.max(right, r.right); });
    }
    return right > 0 && right <= add.left;
  }`);
  assert.ok(beside, 'the green + lies over the text');
  await tapItem(w, 'fprodutosmesa', 'grade', 'PICANHA', '[data-acao="adiciona"]');
  await w.waitFor(`function () { var n = document.querySelector('.q-notice'); return n && /PICANHA NA CHAPA/.test(n.textContent); }`);
  await w.click(ctl('fprodutosmesa', 'benviar'));
  await waitTop(w, 'fmapamesas');
  await w.click(ctl('fmapamesas', 'teste5'));
  await waitTop(w, 'fmesa');

  // Back closes the top screen, twice; the third time the main menu asks.
  await w.back();
  await waitTop(w, 'fmapamesas');
  await w.back();
  await waitTop(w, 'fmain');
  await w.back();
  const asked = await w.waitFor(`function () { var d = document.querySelector('.q-dialog-text'); return d && d.textContent; }`, 'the question');
  assert.equal(asked, 'Deseja sair do Quorvel?');
  assert.match(await w.url(), /^http:\/\/127\.0\.0\.1:\d+\/$/);
  await w.click('.q-dialog-buttons button:last-child');  // Não
  await waitTop(w, 'fmain');
  const seen = await w.eval('function () { return window.seen; }');
  assert.ok(seen.pushes.length > 0);
  assert.deepEqual([...new Set(seen.pushes)], ['click'], 'history entries come from taps only');
  assert.deepEqual(seen.errors, []);

  // The board at the pass, in WebKit and in Chromium.
  const k = await webkit.window(1024, 768);
  await signIn(k, server, { path: '/cozinha', top: 'fcozinha' });
  await k.eval(watch);
  await k.waitFor('function () { return document.querySelector(\'.q-form[data-form="fcozinha"] .CozinhaLinha\'); }', 'a card');
  const inWebKit = await k.eval(`(${board})`);
  chromium = await launch();
  const c = await tablet(chromium, 1024, 768);
  await signInKitchen(c, server);
  await c.locator('.q-form[data-form="fcozinha"] .CozinhaLinha').first().waitFor();
  const inChromium = await c.evaluate(board);
  near(inWebKit, inChromium);
  // Left-aligned: the table and the quantity start at the box's padding, as the style says.
  assert.ok(inWebKit.cards[0].head[0] <= 16 && inWebKit.cards[0].lines[0][0] <= 16, JSON.stringify(inWebKit.cards[0]));
  assert.deepEqual((await k.eval('function () { return window.seen; }')).errors, []);
  assert.deepEqual(c.errors, []);
});
