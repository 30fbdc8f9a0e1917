/*
 * Asks for points A and B, for the axis whose coordinate of the wanted point is known and for its
 * value, then prints the point that interpolateCorner finds. Console calls do not throw on an I/O
 * error but leave a pending code, and a later error overwrites an earlier one. That is why
 * checkIoResult follows each short group of calls: it ends the dialogue at the step that failed.
 */
#include "app/dialogue.h"

#include "geometry/interpolate_corner.h"

namespace naroze {

void runDialogue(Console& console) {
    console.writeText("Podaj wspolrzedna X punktu A: ");
    console.writeLineEnd();
    console.checkIoResult();
    const double xA = console.readNumber();
    // readNumber stops at the first blank or control character after the number. Dropping the rest
    // of the line keeps the next readNumber from taking a second number typed on it, such as 200
    // in "100 200".
    console.skipLine();
    console.checkIoResult();
    console.writeText("Podaj wspolrzedna Y punktu A: ");
    console.writeLineEnd();
    console.checkIoResult();
    const double yA = console.readNumber();
    console.skipLine();
    console.checkIoResult();
    console.writeLineEnd();
    console.checkIoResult();

    console.writeText("Podaj wspolrzedna X punktu B: ");
    console.writeLineEnd();
    console.checkIoResult();
    const double xB = console.readNumber();
    console.skipLine();
    console.checkIoResult();
    console.writeText("Podaj wspolrzedna Y punktu B: ");
    console.writeLineEnd();
    console.checkIoResult();
    const double yB = console.readNumber();
    console.skipLine();
    console.checkIoResult();
    console.writeLineEnd();
    console.checkIoResult();

    console.writeText("Wybierz znana wspolrzedna naroza ramki sekcyjnej mapy <X/Y> ");
    console.writeLineEnd();
    console.checkIoResult();
    // The answer is not checked here; it goes as typed into the next prompt and to
    // interpolateCorner. The object has to stay in scope, as its view is used for both.
    const LineText axisAnswer = console.readAnswerLine();
    console.skipLine();
    console.checkIoResult();
    console.writeLineEnd();
    console.checkIoResult();

    console.writeText("Podaj wspolrzedna ");
    console.writeText(axisAnswer.view());
    console.writeText(" naroza ramki sekcyjnej mapy");
    console.writeLineEnd();
    console.checkIoResult();
    const double knownCoordinate = console.readNumber();
    console.skipLine();
    console.checkIoResult();
    for (int i = 0; i < 4; ++i) {
        console.writeLineEnd();
        console.checkIoResult();
    }

    const Point found = interpolateCorner(xA, yA, xB, yB, axisAnswer.view(), knownCoordinate);

    console.writeText("Wspolrzedne szukanego punktu: ");
    console.writeLineEnd();
    console.checkIoResult();
    console.writeResultLine("X= ", found.x);
    console.checkIoResult();
    console.writeResultLine("Y= ", found.y);
    console.checkIoResult();
    for (int i = 0; i < 6; ++i) {
        console.writeLineEnd();
        console.checkIoResult();
    }
    console.writeText("*Nacisnij Enter, aby wyjsc z programu*");
    console.writeLineEnd();
    console.checkIoResult();
    // Blocks until a line feed arrives, which keeps the window open until Enter; at end of input
    // it returns at once.
    console.skipLine();
    console.checkIoResult();

    // What is still collected goes out before the exit; a failure to write it
    // is reported rather than lost behind a successful exit status.
    console.flushOutput();
    console.checkIoResult();
}

}  // namespace naroze
