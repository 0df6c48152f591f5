// A Friday night for the kitchen display: `count` orders already sent, of tables and tabs, with
// dishes and drinks, short and long notes (some of them about an allergy), sent from a minute to
// most of an hour ago. `fridaySeed` gives the SQL to load on top of the demo database and the
// orders it holds, for the checks.
const DISHES = [
  [10, 'PICANHA NA CHAPA'], [11, 'FILÉ À PARMEGIANA'], [12, 'FRANGO GRELHADO COM LEGUMES'],
  [13, 'FEIJOADA COMPLETA'], [14, 'COMIDA POR QUILO'], [15, 'PORÇÃO DE BATATA FRITA'],
  [16, 'PÃO DE QUEIJO (6 UNIDADES)'],
];
const DRINKS = [
  [1, 'COCA-COLA LATA 350ML'], [2, 'COCA-COLA 600ML'], [3, 'GUARANÁ ANTARCTICA LATA 350ML'],
  [6, 'CERVEJA HEINEKEN LONG NECK'], [7, 'CHOPP PILSEN (LITRO)'], [8, 'CAIPIRINHA DE LIMÃO'],
];
const NOTES = [
  '', '', '', 'mal passada', 'sem cebola', 'ao ponto, sem sal e com o molho à parte',
  'SEM GLUTEN - ALERGIA GRAVE!', 'cliente alérgico a camarão: não usar a mesma chapa', 'sem lactose',
  'pouco gelo', 'bem passada, batata sem sal, arroz à parte e farofa extra para a criança da mesa',
  'celíaco',
];

function sqlText(t) {
  return `'${t.replace(/'/g, "''")}'`;
}

export function fridaySeed(count = 40) {
  const orders = [];
  let sql = 'alter sequence gen_orcamento_id restart with 5000;\n';
  for (let i = 0; i < count; i++) {
    const comanda = i % 8 === 7;
    const numero = comanda ? 300 + i : i + 1;
    const ncontrole = 2000 + i;
    const minutes = Math.round(32 - i * 0.8);  // the first order the oldest: red, yellow, then green
    const lines = [];
    const size = 1 + ((i * 7) % 6);  // one to six lines
    for (let k = 0; k < size; k++) {
      const dish = (i + k) % 3 !== 2;
      const [codigo, descricao] = dish ? DISHES[(i * 3 + k) % DISHES.length] : DRINKS[(i + k * 5) % DRINKS.length];
      const nota = NOTES[(i * 5 + k * 7) % NOTES.length];
      lines.push({ sequencia: k + 1, codigo, descricao, quantidade: 1 + ((i + k) % 3), nota, dish });
    }
    orders.push({ numero, comanda, ncontrole, minutes, lines });
    sql += `insert into fecorca (numero, data, hora, vendedor, mesaaberta, comanda) values (${numero}, current_date, ` +
      `current_time, 1, 'SIM', ${comanda ? "'SIM'" : 'null'});\n`;
    const when = `dateadd(${-minutes} minute to current_timestamp)`;
    for (const l of lines) {
      sql += 'insert into orcamento (numero, sequencia, codigo_produto, codigoprincipal, descricao, unidade, ' +
        'preco_venda, quantidade, totalitem, data, hora, texto_servico, vendedor, ncontrole, imprimiuproducao) ' +
        `values (${numero}, ${l.sequencia}, ${l.codigo}, ${l.codigo}, ${sqlText(l.descricao)}, 'UN', 10, ` +
        `${l.quantidade}, ${10 * l.quantidade}, cast(${when} as date), cast(${when} as time), ${sqlText(l.nota)}, ` +
        `${1 + (i % 3)}, ${ncontrole}, 'SIM');\n`;
    }
  }
  return { sql, orders };
}
