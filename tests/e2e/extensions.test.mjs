// Quorvel's own tables in Chromium, a phone beside the kitchen display: a starter and a main sent
// at once, the kitchen gets the starter and sees the main waiting until the waiter taps
// "Disparar"; then the cook marks the picanha sold out and the phone's open product list shows
// "Esgotado" without a reload, and refuses it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startQuorvel, launch, phone, tablet, signIn, signInKitchen, control, form, waitTop, dismissMessage } from './lib.mjs';

const SETTINGS = `[kitchen]
display = true
[kitchen.stations]
Cozinha = '\\\\CAIXA\\COZINHA'
[extensions]
own_tables = true
[courses.groups]
2 = "Principal"
`;

let server, browser;
before(async () => { server = await startQuorvel(SETTINGS); browser = await launch(); });
after(async () => { await browser?.close(); const r = await server?.stop(); assert.equal(r.code, 0, server.log()); });

// On the product list: the dish found by `busca`, through the quantity screen, its course button
// tapped `toques` times.
async function pede(page, busca, item, toques = 0) {
  const produtos = control(page, 'fprodutosmesa', 'grade').locator('li');
  await control(page, 'fprodutosmesa', 'tdescricao').fill(busca);
  await produtos.filter({ hasText: item }).waitFor();
  await produtos.filter({ hasText: item }).click();
  await waitTop(page, 'fquantidadeproduto');
  for (let i = 0; i < toques; i++) await control(page, 'fquantidadeproduto', 'btempo').click();
  await control(page, 'fquantidadeproduto', 'bconfirmaqtde').click();
  await waitTop(page, 'fprodutosmesa');
}

test('a main waits for "Disparar", and a dish the cook marks sold out shows so on the phone', async () => {
  const waiter = await phone(browser);
  await signIn(waiter, server);
  const kitchen = await tablet(browser);
  await signInKitchen(kitchen, server, '/cozinha?estacao=Cozinha');

  await control(waiter, 'fmain', 'bmapamesas').click();
  await waitTop(waiter, 'fmapamesas');
  await control(waiter, 'fmapamesas', 'teste5').click();
  await waitTop(waiter, 'fmesa');
  await control(waiter, 'fmesa', 'badicionar').click();
  await waitTop(waiter, 'fgrupos');
  await control(waiter, 'fgrupos', 'UnimButton1').click();
  await waitTop(waiter, 'fprodutosmesa');
  // The filé as a starter (Principal, Sobremesa, Sem tempo, Entrada), the picanha as its group's main.
  await pede(waiter, 'parmegiana', 'PARMEGIANA', 3);
  await pede(waiter, 'picanha', 'PICANHA NA CHAPA');
  await control(waiter, 'fprodutosmesa', 'benviar').click();
  await waitTop(waiter, 'fmapamesas');

  // Generous bounds: this checks the road (push, no reload), the benchmark measures the time.
  const cards = form(kitchen, 'fcozinha').locator('[data-name^="c_5_"]');
  await cards.first().waitFor({ timeout: 5000 });
  assert.match(await cards.first().innerText(), /PARMEGIANA/);
  assert.doesNotMatch(await cards.first().innerText(), /PICANHA/);
  const aguardando = control(kitchen, 'fcozinha', 'painelAguardando');
  await aguardando.waitFor({ timeout: 5000 });
  assert.match(await aguardando.innerText(), /Mesa 5 · 2º tempo: 1 PICANHA NA CHAPA/);

  await control(waiter, 'fmapamesas', 'teste5').click();
  await waitTop(waiter, 'fmesa');
  const disparar = control(waiter, 'fmesa', 'bdisparar');
  assert.match(await disparar.innerText(), /Disparar 2º tempo/);
  await disparar.click();
  await disparar.waitFor({ state: 'hidden', timeout: 5000 });
  await aguardando.waitFor({ state: 'hidden', timeout: 5000 });
  await form(kitchen, 'fcozinha').locator('[data-name^="c_5_"]', { hasText: 'PICANHA NA CHAPA' }).waitFor({ timeout: 5000 });

  // The phone's product list is open when the cook marks the picanha sold out.
  await control(waiter, 'fmesa', 'badicionar').click();
  await waitTop(waiter, 'fgrupos');
  await control(waiter, 'fgrupos', 'UnimButton1').click();
  await waitTop(waiter, 'fprodutosmesa');
  await control(waiter, 'fprodutosmesa', 'tdescricao').fill('picanha');
  const item = control(waiter, 'fprodutosmesa', 'grade').locator('li', { hasText: 'PICANHA NA CHAPA' });
  await item.waitFor();
  await control(kitchen, 'fcozinha', 'painelTotais').locator('button', { hasText: 'PICANHA NA CHAPA' }).click();
  const prompt = kitchen.locator('.q-dialog');
  await prompt.waitFor();
  await prompt.locator('input').fill('0');
  await prompt.locator('button', { hasText: 'OK' }).click();
  await item.locator('.MarcaEsgotado', { hasText: 'Esgotado' }).waitFor({ timeout: 5000 });
  await item.locator('[data-acao="adiciona"]').click();
  await dismissMessage(waiter, 'PICANHA NA CHAPA está esgotado');
  assert.deepEqual(waiter.errors, []);
  assert.deepEqual(kitchen.errors, []);
});
