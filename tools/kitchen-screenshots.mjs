// Takes the kitchen display's pictures in docs/: a Friday night of 40 orders at 1280 × 800, in
// portrait, and the whole board at once (scrolled through, as a cook sees it in turn), the strip
// that takes a mark back, and the waiter's phone hearing it. Run after a build:
//   node tools/kitchen-screenshots.mjs
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { startQuorvel, launch, tablet, phone, signIn, signInKitchen, control, form, waitTop, settled, root } from '../tests/e2e/lib.mjs';
import { fridaySeed } from '../tests/e2e/friday.mjs';

const KITCHEN = `[kitchen]
display = true
[kitchen.stations]
Cozinha = '\\\\CAIXA\\COZINHA'
Bar = '\\\\CAIXA\\BAR'
`;

// A Friday night: 40 orders sent in the last 45 minutes, some notes of an allergy among them.
const seed = join(tmpdir(), `quorvel-cozinha-${process.pid}.sql`);
writeFileSync(seed, fridaySeed(40).sql);

// Pictures of `page`'s top (title and totals) and of its board at each scroll step, drawn one below
// the other into one PNG at `scale` (the page's own canvas does the drawing).
async function wholeBoard(page, path, scale = 0.5) {
  const board = await page.evaluate(() => {
    const b = document.querySelector('[data-form="fcozinha"] [data-name="cartoes"]');
    b.style.background = '#1f2633';  // no shade at the edges of each step
    const r = b.getBoundingClientRect();
    return { x: r.left, y: r.top, width: b.clientWidth, height: b.clientHeight, total: b.scrollHeight };
  });
  const top = await page.screenshot({ clip: { x: 0, y: 0, width: board.x + board.width, height: board.y } });
  const steps = [];
  for (let y = 0; y < board.total; y += board.height) {
    const at = await page.evaluate((to) => {
      const b = document.querySelector('[data-form="fcozinha"] [data-name="cartoes"]');
      b.scrollTop = to;
      return b.scrollTop;
    }, y);
    await settled(page);
    steps.push({ y: at, png: (await page.screenshot({ clip: { x: board.x, y: board.y, width: board.width, height: board.height } })).toString('base64') });
  }
  await page.evaluate(() => { document.querySelector('[data-form="fcozinha"] [data-name="cartoes"]').scrollTop = 0; });
  const png = await page.evaluate(async ({ top, steps, board, scale }) => {
    const load = async (b64) => createImageBitmap(await (await fetch(`data:image/png;base64,${b64}`)).blob());
    const canvas = document.createElement('canvas');
    canvas.width = Math.round((board.x + board.width) * scale);
    canvas.height = Math.round((board.y + board.total + 12) * scale);
    const ctx = canvas.getContext('2d');
    ctx.fillStyle = '#1f2633';
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    const head = await load(top);
    ctx.drawImage(head, 0, 0, head.width * scale, head.height * scale);
    for (const s of steps) {
      const img = await load(s.png);
      ctx.drawImage(img, board.x * scale, (board.y + s.y) * scale, img.width * scale, img.height * scale);
    }
    return canvas.toDataURL('image/png').split(',')[1];
  }, { top: top.toString('base64'), steps, board, scale });
  writeFileSync(path, Buffer.from(png, 'base64'));
}

const server = await startQuorvel(KITCHEN, [seed]);
const browser = await launch();
const docs = join(root, 'docs');
try {
  const kitchen = await tablet(browser);
  await signInKitchen(kitchen, server, '/cozinha');
  await form(kitchen, 'fcozinha').locator('[data-name="c_1_2000"]').waitFor();
  await settled(kitchen);
  await kitchen.screenshot({ path: join(docs, 'cozinha-1280x800.png') });

  const portrait = await tablet(browser, 800, 1280);
  await signInKitchen(portrait, server, '/cozinha?estacao=Cozinha');
  await form(portrait, 'fcozinha').locator('[data-name="c_1_2000"]').waitFor();
  await settled(portrait);
  await portrait.screenshot({ path: join(docs, 'cozinha-retrato-800x1280.png') });

  // The whole board as the 1280 × 800 screen scrolls through it, put together at half scale.
  await wholeBoard(kitchen, join(docs, 'cozinha-quadro-inteiro-1280.png'));

  // A waiter on the map while the kitchen marks table 12 ready.
  const waiter = await phone(browser);
  await signIn(waiter, server, { waiter: '3333' });
  await control(waiter, 'fmain', 'bmapamesas').click();
  await waitTop(waiter, 'fmapamesas');
  await form(kitchen, 'fcozinha').locator('[data-name="h_12_2011"]').click();
  await waiter.locator('.q-notice').first().waitFor();
  await control(waiter, 'fmapamesas', 'teste12').locator('.q-badge').waitFor();
  await waiter.screenshot({ path: join(docs, 'cozinha-garcom-avisado.png') });
  await control(kitchen, 'fcozinha', 'bdesfaz').click();
  await control(kitchen, 'fcozinha', 'painelDesfaz').locator('[data-name^="d_"]').first().waitFor();
  // The tap scrolled the board to table 12: back to the top, as a cook leaves it.
  await control(kitchen, 'fcozinha', 'cartoes').evaluate((b) => { b.scrollTop = 0; });
  await settled(kitchen);
  await kitchen.screenshot({ path: join(docs, 'cozinha-desfazer.png') });
  console.log('pictures in docs/: cozinha-1280x800.png, cozinha-retrato-800x1280.png, cozinha-quadro-inteiro-1280.png, cozinha-desfazer.png, cozinha-garcom-avisado.png');
} finally {
  await browser.close();
  await server.stop();
}
