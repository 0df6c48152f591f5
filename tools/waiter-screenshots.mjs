// Takes the waiter's pictures in docs/: the table map with every state a table can be in, a table's
// contents (a line not sent, one whose ticket did not print, lines in production and ready) and the
// product list, on a phone (360 × 740) and a tablet (768 × 1024). Run after a build:
//   node tools/waiter-screenshots.mjs
import { writeFileSync, mkdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { startQuorvel, launch, phone, signIn, control, waitTop, dismissMessage, settled, root } from '../tests/e2e/lib.mjs';

const at = (min) => `dateadd(${-min} minute to current_timestamp)`;
function header(mesa, min, extra = {}) {
  const cols = ['numero', 'data', 'hora', 'vendedor', 'mesaaberta', ...Object.keys(extra)];
  const vals = [mesa, `cast(${at(min)} as date)`, `cast(${at(min)} as time)`, 1, "'SIM'", ...Object.values(extra)];
  return `insert into fecorca (${cols.join(',')}) values (${vals.join(',')});\n`;
}
function line(mesa, seq, produto, descricao, qtd, preco, min, nc, produziu = 'null') {
  return `insert into orcamento (numero, sequencia, codigo_produto, codigoprincipal, descricao, unidade, preco_venda,
    quantidade, totalitem, data, hora, vendedor, ncontrole, imprimiuproducao, produziu)
    values (${mesa}, ${seq}, ${produto}, ${produto}, '${descricao}', 'UN', ${preco}, ${qtd}, ${preco * qtd},
    cast(${at(min)} as date), cast(${at(min)} as time), 1, ${nc}, ${nc === 'null' ? 'null' : "'SIM'"}, ${produziu});\n`;
}
// Free: 1 and 9 on. Open: 2 (a line not sent), 6 (three not sent), 7 (lines ready). In closing: 3.
// Idle (no line for 50 minutes, the limit is 30): 4. Joined into 2: 5.
let sql = 'alter sequence gen_orcamento_id restart with 500;\n';
sql += header(2, 40) + line(2, 1, 10, 'PICANHA NA CHAPA', 1, 89.9, 25, 480) + line(2, 2, 11, 'FILE A PARMEGIANA', 1, 62, 25, 480, "'SIM'");
sql += header(3, 90, { mesafecha: "'SIM'" }) + line(3, 1, 13, 'FEIJOADA COMPLETA', 2, 54, 70, 470);
sql += header(4, 80) + line(4, 1, 6, 'CERVEJA HEINEKEN LONG NECK', 4, 12, 50, 475);
sql += header(5, 60, { numeromesajunta: 2 });
sql += header(6, 3) + line(6, 1, 1, 'COCA-COLA LATA 350ML', 2, 6.5, 2, 'null') + line(6, 2, 10, 'PICANHA NA CHAPA', 1, 89.9, 2, 'null')
  + line(6, 3, 8, 'CAIPIRINHA DE LIMAO', 2, 18, 1, 'null');
sql += header(7, 30) + line(7, 1, 12, 'FRANGO GRELHADO COM LEGUMES', 1, 48, 12, 490, "'SIM'");
const seed = join(tmpdir(), `quorvel-garcom-${process.pid}.sql`);
writeFileSync(seed, sql);
const docs = join(root, 'docs');

async function tira(browser, largura, altura) {
  const server = await startQuorvel('', [seed]);
  const context = await browser.newContext({ viewport: { width: largura, height: altura }, isMobile: largura < 600, hasTouch: true });
  const page = await context.newPage();
  // The passing notices ("Adicionado ...") gone first: they would hide the top of the screen.
  const foto = async (nome) => {
    await page.waitForFunction(() => !document.querySelector('.q-notice'), null, { timeout: 15000 });
    await settled(page);
    await page.screenshot({ path: join(docs, `${nome}-${largura}x${altura}.png`) });
  };
  try {
    await signIn(page, server);
    await control(page, 'fmain', 'bmapamesas').click();
    await waitTop(page, 'fmapamesas');

    // Table 2: a can of coke whose ticket does not print (the bar's printer path is a directory),
    // then a dish left unsent.
    mkdirSync(server.printers.BAR);
    const pede = async (busca, texto, enviar) => {
      await control(page, 'fmapamesas', 'teste2').click();
      await waitTop(page, 'fmesa');
      await control(page, 'fmesa', 'bconfirma').click();
      await waitTop(page, 'ffuncoesmesa');
      await control(page, 'ffuncoesmesa', 'bnovoorcamentom').click();
      await waitTop(page, 'fgrupos');
      if (!enviar) await foto('garcom-grupos');
      await control(page, 'fgrupos', 'UnimButton1').click();
      await waitTop(page, 'fprodutosmesa');
      if (!enviar) {
        await control(page, 'fprodutosmesa', 'tdescricao').fill('a');
        await control(page, 'fprodutosmesa', 'grade').locator('li').nth(3).waitFor();
        await foto('garcom-produtos');
      }
      await control(page, 'fprodutosmesa', 'tdescricao').fill(busca);
      const p = control(page, 'fprodutosmesa', 'grade').locator('li').filter({ hasText: texto }).first();
      await p.click();
      await waitTop(page, 'fquantidadeproduto');
      await control(page, 'fquantidadeproduto', 'bconfirmaqtde').click();
      await waitTop(page, 'fprodutosmesa');
      await control(page, 'fprodutosmesa', 'bsairm').click();
      await waitTop(page, 'fgrupos');
      await control(page, 'fgrupos', 'bsairm').click();
      await page.locator('.q-dialog button', { hasText: enviar ? 'Sim' : 'Não' }).click();
      if (enviar) await dismissMessage(page, 'Pedido não impresso!');
      await waitTop(page, 'fmapamesas');
    };
    await pede('coca-cola lata', 'COCA-COLA LATA', true);
    await pede('picanha', 'PICANHA', false);

    await control(page, 'fmapamesas', 'teste2').locator('.q-tile-naoenviado').waitFor();
    await foto('garcom-mapa');
    await control(page, 'fmapamesas', 'teste2').click();
    await waitTop(page, 'fmesa');
    await foto('garcom-mesa');
  } finally {
    await context.close();
    rmSync(server.printers.BAR, { recursive: true, force: true });
    await server.stop();
  }
}

const browser = await launch();
try {
  await tira(browser, 360, 740);
  await tira(browser, 768, 1024);
  console.log('pictures in docs/: garcom-mapa-*, garcom-mesa-*, garcom-grupos-*, garcom-produtos-* at 360x740 and 768x1024');
} finally {
  await browser.close();
}
