// What the status line says when a run ends: what happened, in plain words,
// and what to do next. The program's own bytes stay as they are on the
// screen; this is the page's explanation beside them. Each sentence begins
// "Esecuzione terminata" (or "Interrotto") and gives the exit code, so that
// it reads the same as before to those who look for the code.
//
//   endOfRunSentence(106, false)
//   // 'Esecuzione terminata con codice di uscita 106: ... Premere Invio ...'
const kNext = 'Premere Invio o il pulsante «Nuova esecuzione» per ricominciare: le esecuzioni precedenti restano sopra.';

// The read errors a failed read of standard input can give: the system's
// errors 5 and 150 to 162, the stream's own 100, 103 and 104.
function isReadError(code) {
  return code === 5 || code === 100 || code === 103 || code === 104 || (code >= 150 && code <= 162);
}

function explanation(code) {
  if (code === 0) return 'il programma è finito normalmente (risposta 5 o fine dell\'input).';
  if (code === 106) {
    return 'quanto scritto non era un numero intero (lettere, una virgola, un punto, ' +
           'o un numero troppo grande). N e K si scrivono come numeri interi, separati da uno spazio, per esempio 5 3.';
  }
  if (code === 205) {
    return 'il risultato è troppo grande per il calcolatore (oltre circa 1,8 × 10^308). ' +
           'Permutazioni fino a N = 170; disposizioni con N fino a 170; ' +
           'combinazioni con K fino a 170 e il prodotto N·(N−1)·…·(N−K+1) entro quel limite; ' +
           'disposizioni con ripetizione fino a N^K di circa 1,8 × 10^308 (2^1023 sì, 2^1024 no).';
  }
  if (code === 101 || code === 105) return 'il programma non è riuscito a scrivere sullo schermo tutto il suo output.';
  if (isReadError(code)) return 'il programma non è riuscito a leggere quanto scritto (errore di lettura dell\'input).';
  return 'il programma si è fermato con un errore; il resoconto è sullo schermo.';
}

// The status at a run's end: code is the exit code (0 to 255); interrupted
// when the run was stopped (Ctrl-C, or the stop button); next, whether to
// say how to begin again (not when a new run begins at once).
export function endOfRunSentence(code, interrupted, { next = true } = {}) {
  const then = next ? ` ${kNext}` : '';
  if (interrupted) return `Interrotto (codice di uscita ${code}): l'esecuzione è stata fermata.${then}`;
  return `Esecuzione terminata con codice di uscita ${code}: ${explanation(code)}${then}`;
}

// The status while a run goes on.
export const kRunning = 'In esecuzione. Scrivere la risposta e premere Invio; il pulsante «Interrompi e ricomincia» ' +
                        '(o Ctrl-C) ferma l\'esecuzione e ne avvia una nuova.';
