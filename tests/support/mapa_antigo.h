#pragma once
// The statements the table map ran on every rebuild before the tables' shared view existed: the
// operator's number of tables, then the state of each table with its number bound. The shared
// view's tests hold it against them, and the load benchmark measures their cost beside it.

namespace quorvel::test {

inline constexpr const char* kMesasDoOperador =
    "select coalesce(param2.numerodemesas,0) as nmesas from param2 where upper(param2.usuario) = "
    "upper(cast(? as varchar(60)))";

// The header (numero 0 when there is none), the table it is joined into, whether it is in closing,
// and the time of its last line (of the header without lines).
inline constexpr const char* kEstadoDaMesa =
    "select coalesce(fecorca.numero,0) as numero,coalesce(fecorca.numeromesajunta,0) as numeromesajunta,"
    "coalesce(fecorca.mesafecha,'NAO') as mesafecha,"
    "coalesce((select max(orcamento.hora) from orcamento where orcamento.numero=fecorca.numero and "
    "orcamento.sequencia=(select max(orc.sequencia) from orcamento orc where orc.numero=orcamento.numero)),"
    "fecorca.hora) as hora from fecorca where fecorca.numero>0 and fecorca.numero=?";

}  // namespace quorvel::test
