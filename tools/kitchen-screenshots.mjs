// Takes the kitchen display's pictures in docs/: a busy evening at 1280 × 800 and in portrait,
// the strip that takes a mark back, and the waiter's phone hearing it. Run after a build:
//   node tools/kitchen-screenshots.mjs
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { startQuorvel, launch, tablet, phone, signIn, signInKitchen, control, form, waitTop, root } from '../tests/e2e/lib.mjs';

const KITCHEN = `[kitchen]
display = true
[kitchen.stations]
Cozinha = '\\\\CAIXA\\COZINHA'
Bar = '\\\\CAIXA\\BAR'
`;

// Orders sent some minutes ago: the display's first read dates them by their latest line.
function line(mesa, seq, produto, descricao, qtd, minutos, nc, vendedor, nota = '') {
  return `insert into orcamento (numero, sequencia, codigo_produto, codigoprincipal, descricao, unidade, preco_venda,
    quantidade, totalitem, data, hora, texto_servico, vendedor, ncontrole, imprimiuproducao)
    values (${mesa}, ${seq}, ${produto}, ${produto}, '${descricao}', 'UN', 10, ${qtd}, ${10 * qtd},
    cast(dateadd(${-minutos} minute to current_timestamp) as date), cast(dateadd(${-minutos} minute to current_timestamp) as time),
    '${nota}', ${vendedor}, ${nc}, 'SIM');\n`;
}
function header(mesa, comanda = false) {
  return `insert into fecorca (numero, data, hora, vendedor, mesaaberta, comanda) values (${mesa}, current_date, current_time, 1, 'SIM', ${comanda ? "'SIM'" : 'null'});\n`;
}
let sql = 'alter sequence gen_orcamento_id restart with 1200;\n';
sql += header(3) + line(3, 1, 13, 'FEIJOADA COMPLETA', 2, 26, 1181, 2) + line(3, 2, 8, 'CAIPIRINHA DE LIMÃO', 2, 26, 1181, 2, 'pouco açúcar');
sql += header(8) + line(8, 1, 11, 'FILÉ À PARMEGIANA', 1, 14, 1187, 1, 'sem queijo') + line(8, 2, 15, 'PORÇÃO DE BATATA FRITA', 1, 14, 1187, 1)
  + line(8, 3, 6, 'CERVEJA HEINEKEN LONG NECK', 3, 14, 1187, 1);
sql += header(12) + line(12, 1, 10, 'PICANHA NA CHAPA', 1, 6, 1192, 3, 'ao ponto') + line(12, 2, 12, 'FRANGO GRELHADO COM LEGUMES', 1, 6, 1192, 3)
  + line(12, 3, 16, 'PÃO DE QUEIJO (6 UNIDADES)', 2, 6, 1192, 3) + line(12, 4, 9, 'SUCO NATURAL/500ML/LARANJA', 2, 6, 1192, 3);
sql += header(101, true) + line(101, 1, 10, 'PICANHA NA CHAPA', 2, 3, 1196, 1, 'mal passada') + line(101, 2, 11, 'FILÉ À PARMEGIANA', 1, 3, 1196, 1);
sql += header(15) + line(15, 1, 14, 'COMIDA POR QUILO', 0.5, 1, 1199, 2) + line(15, 2, 1, 'COCA-COLA LATA 350ML', 2, 1, 1199, 2);
const seed = join(tmpdir(), `quorvel-cozinha-${process.pid}.sql`);
writeFileSync(seed, sql);

const server = await startQuorvel(KITCHEN, [seed]);
const browser = await launch();
const docs = join(root, 'docs');
try {
  const kitchen = await tablet(browser);
  await signInKitchen(kitchen, server, '/cozinha');
  await form(kitchen, 'fcozinha').locator('[data-name="c_3_1181"]').waitFor();
  await kitchen.screenshot({ path: join(docs, 'cozinha-1280x800.png') });

  const portrait = await tablet(browser, 800, 1280);
  await signInKitchen(portrait, server, '/cozinha?estacao=Cozinha');
  await form(portrait, 'fcozinha').locator('[data-name="c_3_1181"]').waitFor();
  await portrait.screenshot({ path: join(docs, 'cozinha-retrato-800x1280.png') });

  // A waiter on the map while the kitchen marks table 12 ready.
  const waiter = await phone(browser);
  await signIn(waiter, server, { waiter: '3333' });
  await control(waiter, 'fmain', 'bmapamesas').click();
  await waitTop(waiter, 'fmapamesas');
  await form(kitchen, 'fcozinha').locator('[data-name="h_12_1192"]').click();
  await waiter.locator('.q-notice').first().waitFor();
  await control(waiter, 'fmapamesas', 'teste12').locator('.q-badge').waitFor();
  await waiter.screenshot({ path: join(docs, 'cozinha-garcom-avisado.png') });
  await control(kitchen, 'fcozinha', 'bdesfaz').click();
  await control(kitchen, 'fcozinha', 'painelDesfaz').locator('[data-name^="d_"]').first().waitFor();
  await kitchen.screenshot({ path: join(docs, 'cozinha-desfazer.png') });
  console.log('pictures in docs/: cozinha-1280x800.png, cozinha-retrato-800x1280.png, cozinha-desfazer.png, cozinha-garcom-avisado.png');
} finally {
  await browser.close();
  await server.stop();
}
