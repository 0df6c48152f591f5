/*
 * Takes a session off a table or tab that no longer exists under its number, closing whichever of
 * its screens are found and then redrawing whichever maps are found. Screens that are not there
 * are skipped, so callers need not know how deep the waiter was.
 */
#include "screens/selection/volta_mapa.h"

#include "screens/ordering/feditaritem.h"
#include "screens/ordering/fgrupos.h"
#include "screens/ordering/fmesa.h"
#include "screens/ordering/fnumerotransfereprod.h"
#include "screens/ordering/fprodutosmesa.h"
#include "screens/ordering/fquantidadeproduto.h"
#include "screens/selection/fescolhemesa.h"
#include "screens/selection/fmapacomandas.h"
#include "screens/selection/fmapamesas.h"
#include "screens/tableops/ffuncoesmesa.h"

namespace quorvel {

namespace {
template <class F>
void fecha(ui::Session& s) {
    if (auto* f = s.findForm<F>()) f->close();
}
}  // namespace

void voltaAoMapa(ui::Session& s) {
    fecha<Tfnumerotransfereprod>(s);
    fecha<Tfeditaritem>(s);
    fecha<Tfquantidadeproduto>(s);
    fecha<Tfprodutosmesa>(s);
    fecha<Tfgrupos>(s);
    fecha<Tffuncoesmesa>(s);
    fecha<Tfmesa>(s);
    // A tab's chooser served the number that is gone: the tab map under it takes its place.
    fecha<Tfescolhemesa>(s);
    // Redrawn after the closing, so the map shows the state that made the caller leave the table.
    if (auto* mapa = s.findForm<Tfmapamesas>()) mapa->criabotao();
    if (auto* comandas = s.findForm<Tfmapacomandas>()) comandas->criacomanda();
}

}  // namespace quorvel
