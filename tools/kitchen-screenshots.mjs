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

  // The whole board: a screen as tall as the board, at half scale.
  const whole = await browser.newContext({ viewport: { width: 1280, height: 800 }, deviceScaleFactor: 0.5 });
  const all = await whole.newPage();
  await signInKitchen(all, server, '/cozinha');
  await form(all, 'fcozinha').locator('[data-name="c_1_2000"]').waitFor();
  const tall = await all.evaluate(() => {
    const b = document.querySelector('[data-name="cartoes"]');
    return Math.ceil(window.innerHeight + b.scrollHeight - b.clientHeight);
  });
  await all.setViewportSize({ width: 1280, height: tall });
  await all.waitForFunction(() => {
    const b = document.querySelector('[data-name="cartoes"]');
    return b.scrollHeight <= b.clientHeight;
  });
  await settled(all);
  await all.screenshot({ path: join(docs, 'cozinha-quadro-inteiro-1280.png') });
  await whole.close();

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
  await kitchen.screenshot({ path: join(docs, 'cozinha-desfazer.png') });
  console.log('pictures in docs/: cozinha-1280x800.png, cozinha-retrato-800x1280.png, cozinha-quadro-inteiro-1280.png, cozinha-desfazer.png, cozinha-garcom-avisado.png');
} finally {
  await browser.close();
  await server.stop();
}
