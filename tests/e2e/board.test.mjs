// The kitchen display on a Friday night: 40 orders at 1280 × 800 and in portrait at 800 × 1280.
// The cards stand oldest first, none over another, and every line and note of every order can be
// read once scrolled to (inside its card, inside the board's view, under nothing else); the notes
// of an allergy stand out. Then the display tells of a server that stopped answering, in Portuguese.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startQuorvel, launch, tablet, signInKitchen, form } from './lib.mjs';
import { fridaySeed } from './friday.mjs';

const KITCHEN = `[kitchen]
display = true
[kitchen.stations]
Cozinha = '\\\\CAIXA\\COZINHA'
Bar = '\\\\CAIXA\\BAR'
`;
const ALERT = /alergia|alérgico|glúten|lactose|celíaco/i;

let server, browser;
const { sql, orders } = fridaySeed(40);
before(async () => {
  const seed = join(process.env.TMPDIR || '/tmp', `quorvel-friday-${process.pid}.sql`);
  writeFileSync(seed, sql);
  server = await startQuorvel(KITCHEN, [seed]);
  browser = await launch();
});
after(async () => { await browser?.close(); const r = await server?.stop(); assert.equal(r.code, 0, server.log()); });

// Where every card and every line is, each line scrolled into view in turn: boxes in the board's
// own coordinates (scrolling does not move them), and whether the line and its note lay inside
// their card and the board's view, uncovered, when scrolled to.
function survey() {
  const board = document.querySelector('[data-form="fcozinha"] [data-name="cartoes"]');
  const at = (el) => {
    const r = el.getBoundingClientRect();
    const b = board.getBoundingClientRect();
    return { x: r.left - b.left + board.scrollLeft, y: r.top - b.top + board.scrollTop, w: r.width, h: r.height };
  };
  const inside = (inner, outer) => inner.left >= outer.left - 0.5 && inner.right <= outer.right + 0.5 &&
    inner.top >= outer.top - 0.5 && inner.bottom <= outer.bottom + 0.5;
  const seen = (el) => {
    const r = el.getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + Math.min(r.height / 2, 12));
    return !!hit && (hit === el || el.contains(hit));
  };
  const cards = [...board.querySelectorAll(':scope > [data-name^="c_"]')].map((c) => ({ name: c.dataset.name, ...at(c) }));
  const lines = [];
  for (const l of board.querySelectorAll('[data-name^="l_"]')) {
    l.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    const view = board.getBoundingClientRect();
    // The board's own scroll bar is not its view.
    const shown = { left: view.left, right: view.left + board.clientWidth, top: view.top, bottom: view.top + board.clientHeight };
    const card = l.closest('[data-name^="c_"]').getBoundingClientRect();
    const note = l.querySelector('.ck-nota');
    const box = l.getBoundingClientRect();
    lines.push({
      name: l.dataset.name, card: l.closest('[data-name^="c_"]').dataset.name, text: l.innerText,
      inCard: inside(box, card), inView: inside(box, shown), seen: seen(l),
      note: note ? { text: note.innerText, alert: note.classList.contains('ck-alerta'),
        inCard: inside(note.getBoundingClientRect(), card), seen: seen(note) } : null,
    });
  }
  return { cards, lines, scrollsSideways: document.documentElement.scrollWidth > window.innerWidth,
    scrollable: board.scrollHeight > board.clientHeight };
}

const overlap = (a, b) => a.x < b.x + b.w - 0.5 && b.x < a.x + a.w - 0.5 && a.y < b.y + b.h - 0.5 && b.y < a.y + a.h - 0.5;

for (const [width, height] of [[1280, 800], [800, 1280]]) {
  test(`40 orders at ${width} × ${height}: oldest first, no card over another, every line and note readable`, async () => {
    const page = await tablet(browser, width, height);
    await signInKitchen(page, server, '/cozinha');
    await page.waitForFunction(() => document.querySelectorAll('[data-form="fcozinha"] [data-name^="c_"]').length === 40);
    const s = await page.evaluate(survey);

    // Oldest first, in reading order.
    assert.deepEqual(s.cards.map((c) => c.name), orders.map((o) => `c_${o.numero}_${o.ncontrole}`));
    for (let i = 1; i < s.cards.length; i++) {
      const [a, b] = [s.cards[i - 1], s.cards[i]];
      assert.ok(b.y > a.y + 0.5 || (Math.abs(b.y - a.y) <= 0.5 && b.x > a.x), `${b.name} reads after ${a.name}`);
    }
    for (let i = 0; i < s.cards.length; i++)
      for (let j = i + 1; j < s.cards.length; j++)
        assert.ok(!overlap(s.cards[i], s.cards[j]), `${s.cards[i].name} and ${s.cards[j].name} overlap: ` +
          JSON.stringify([s.cards[i], s.cards[j]]));
    assert.ok(s.scrollable, 'the board scrolls');
    assert.equal(s.scrollsSideways, false);

    // Every line of every order, with its note, on its card.
    const byName = new Map(s.lines.map((l) => [l.name, l]));
    assert.equal(s.lines.length, orders.reduce((n, o) => n + o.lines.length, 0));
    for (const o of orders) {
      for (const l of o.lines) {
        const got = byName.get(`l_${o.numero}_${l.sequencia}`);
        const what = `${o.comanda ? 'tab' : 'table'} ${o.numero} line ${l.sequencia}`;
        assert.ok(got, `${what} is on the board`);
        assert.equal(got.card, `c_${o.numero}_${o.ncontrole}`, what);
        assert.ok(got.text.toLowerCase().includes(l.descricao.toLowerCase()), `${what}: ${got.text}`);
        assert.ok(got.inCard && got.inView && got.seen, `${what} readable when scrolled to: ${JSON.stringify(got)}`);
        if (!l.nota) { assert.equal(got.note, null, what); continue; }
        assert.ok(got.note.text.toLowerCase().includes(l.nota.toLowerCase()), `${what} note: ${got.note.text}`);
        assert.ok(got.note.inCard && got.note.seen, `${what} note readable: ${JSON.stringify(got.note)}`);
        assert.equal(got.note.alert, ALERT.test(l.nota), `${what} note "${l.nota}" stands out as an alert or not`);
      }
    }
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
}

test('a display tells at once, in Portuguese, that the server stopped answering', async () => {
  const page = await tablet(browser);
  await signInKitchen(page, server, '/cozinha');
  const halted = await server.halt();
  assert.equal(halted.code, 0, server.log());
  // The display's next question to the server fails: a few seconds, bounded generously here.
  const banner = page.locator('.q-offline');
  await banner.waitFor({ timeout: 30000 });
  assert.match(await banner.innerText(), /Erro de conexão\s*Reconectando \.\.\./);
  await server.resume();
  await banner.waitFor({ state: 'detached', timeout: 30000 });
  await page.context().close();
});
