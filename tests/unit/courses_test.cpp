// What a send does with the lines not sent yet when courses are on.
#include <gtest/gtest.h>

#include "orders/tempos.h"

using namespace quorvel;

namespace {

TEST(Courses, ASendSendsTheFirstCourseWaitingAndHoldsTheLaterOnes) {
    struct Caso {
        std::vector<orders::LinhaComTempo> linhas;
        int envia;
        std::vector<std::int64_t> retem;
    };
    const std::vector<Caso> casos{
        {{{1, 1, false}, {2, 2, false}, {3, 0, false}}, 1, {2}},  // starter and main: the main waits
        {{{1, 2, false}, {2, 3, false}}, 2, {2}},                 // no starter: the main goes first
        {{{1, 2, true}, {2, 2, false}, {3, 3, false}},
         0,
         {2, 3}},                                // mains held: more mains and desserts wait
        {{{1, 2, true}, {2, 1, false}}, 1, {}},  // an extra starter still goes
        {{{1, 0, false}}, 0, {}},                // no course at all: as without courses
    };
    for (const Caso& c : casos) {
        const orders::Divisao d = orders::divideTempos(c.linhas);
        EXPECT_EQ(d.envia, c.envia);
        EXPECT_EQ(d.retem, c.retem);
    }
}

TEST(Courses, TicketsAndButtonsNameTheCourse) {
    orders::Tempos t;
    t.porGrupo = {{2, 2}};
    EXPECT_TRUE(t.ligados());
    EXPECT_EQ(t.doGrupo(2), 2);
    EXPECT_EQ(t.doGrupo(1), 0);
    EXPECT_EQ(t.titulo(2), "2º TEMPO - PRINCIPAL");
    EXPECT_EQ(t.titulo(7), "7º TEMPO");
    EXPECT_FALSE(orders::Tempos{}.ligados());
}

}  // namespace
