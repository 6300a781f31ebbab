/*
 * Holds the usage texts and the table that pairs each with its language code. chooseTranslation
 * searches the table by language, and the command line writes the chosen row's text as it stands.
 * The texts are compile-time constants, so asking for help needs no file and no allocation.
 */
#include "runtime/translations.h"

namespace runtime {

namespace {

// Ends in a line feed because writeAndExit adds none. The doubled backslashes in the printf
// example print as single ones, leaving \n for the shell's printf to interpret. The exit statuses
// repeat values set elsewhere in code, such as 101 for a failed write, and must change together
// with them, here and in the Italian text.
constexpr std::string_view kEnglishUsage =
    "Usage: calcomb [--help | --version]\n"
    "\n"
    "A console calculator, in Italian, for four counting formulas: arrangements\n"
    "(1 - Disposizioni), arrangements with repetition (2), permutations (3) and\n"
    "combinations (4). It writes a menu to standard output and reads whole\n"
    "numbers from standard input: the choice, then N (and K), then the answer to\n"
    "\"Premi 5 per uscire dal programma\", where 5 ends the run.\n"
    "\n"
    "From a script, give the answers one to a line (N and K may share one):\n"
    "  printf '4\\n5 3\\n5\\n' | calcomb\n"
    "Numbers may be written in hex ($1F or 0x1F), binary (%101) or octal (&17).\n"
    "Input that ends at the exit prompt ends the run as 5 would.\n"
    "\n"
    "Exit status:\n"
    "  0         a normal end\n"
    "  106       a token that is not a number\n"
    "  205       a result too large for a double\n"
    "  101       standard output could not be written\n"
    "  5, 150-162 or the system's error number\n"
    "            standard input could not be read\n"
    "  200-218, 255\n"
    "            a processor fault inside the program\n"
    "Each error also ends the output with a three-line report.\n"
    "\n"
    "The manual page tells the rest: man calcomb\n";

// In ASCII, as the dialogue is: the program converts no character set, and
// an accented letter would come out wrong on a console of another code page
// (a Windows console's is not UTF-8). The text is written to need none.
constexpr std::string_view kItalianUsage =
    "Uso: calcomb [--help | --version]\n"
    "\n"
    "Calcolatrice da console, in italiano, per quattro formule del calcolo\n"
    "combinatorio: disposizioni (1), disposizioni con ripetizione (2),\n"
    "permutazioni (3) e combinazioni (4). Il programma scrive un menu sullo\n"
    "standard output e legge numeri interi dallo standard input: prima la scelta,\n"
    "poi N (ed eventualmente K), infine la risposta alla richiesta\n"
    "\"Premi 5 per uscire dal programma\"; con 5 l'esecuzione termina.\n"
    "\n"
    "In uno script le risposte vanno scritte una per riga (N e K possono stare\n"
    "sulla stessa):\n"
    "  printf '4\\n5 3\\n5\\n' | calcomb\n"
    "I numeri si possono scrivere anche in esadecimale ($1F o 0x1F), in binario\n"
    "(%101) o in ottale (&17).\n"
    "Se l'input finisce alla richiesta di uscita, l'esecuzione termina come con 5.\n"
    "\n"
    "Stato di uscita:\n"
    "  0         conclusione normale\n"
    "  106       un dato non numerico\n"
    "  205       un risultato troppo grande per un double\n"
    "  101       impossibile scrivere sullo standard output\n"
    "  5, 150-162 o il codice d'errore del sistema\n"
    "            impossibile leggere lo standard input\n"
    "  200-218, 255\n"
    "            un'eccezione del processore all'interno del programma\n"
    "Dopo ogni errore l'output si chiude con un rapporto di tre righe.\n"
    "\n"
    "Il resto lo spiega la pagina di manuale: man calcomb\n";

// The first row is the fallback, so the table must not be empty and English must stay on top.
// Codes are bare languages, since a locale name is cut down before the comparison: "it_CH.UTF-8"
// is looked up as "it". With LANG "de_DE" and LANGUAGE "fr:it", "fr" matches no row and "it" picks
// the second; without LANGUAGE, "de" matches none and the first row answers. Of two rows with the
// same code, the later would never be reached.
constexpr Translation kTranslations[] = {
    {"en", kEnglishUsage},
    {"it", kItalianUsage},
};

}  // namespace

// The span refers to static storage, so it and references to its rows stay valid for the whole
// run.
std::span<const Translation> translations() { return kTranslations; }

}  // namespace runtime
