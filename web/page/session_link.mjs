// A link that reproduces a session: the address of the page with, in its
// fragment, the keys that handed the program its lines, run by run. The
// fragment never reaches a server; the page that opens it types the keys
// into new runs, one line each time the program waits for one, as they
// were typed, and nothing else is ever done with them.
//
//   page.html#righe=1%0A5%20x%0A&righe=4%0A5%203%0A5%0A
//
// one "righe=" a run, in order, joined by "&"; after each "righe=", the
// run's keys percent-encoded as UTF-8 (encodeURIComponent, which encodes
// "&" too): each line ended by LF, a Ctrl-D as the character U+0004, a
// Ctrl-C (which ends the run) as U+0003. Only what a line can hold is
// typed: a tab, the printable characters, LF, Ctrl-D and Ctrl-C; any other
// control character in a fragment (an escape, a CR) is left out.
//
//   sessionLink('https://x/', ['4\n5 3\n5\n'])   // { link: 'https://x/#righe=4%0A5%203%0A5%0A' }
//   keysOfFragment('#righe=4%0A5%203%0A5%0A')    // { runs: ['4\n5 3\n5\n'] }
const kKey = 'righe=';
// The longest fragment made or taken, in characters: a few hundred lines,
// well within what any browser, mail program or school platform passes on.
export const kMostFragmentCharacters = 8000;

const kNotTyped = /[^\t\n\x03\x04\x20-\x7e\x80-\u{10ffff}]|\x7f/gu;

// The link to base (the page's address, any fragment of its own dropped)
// that types each run's keys; { tooLong: true, length } when its fragment
// would pass the limit.
export function sessionLink(base, runs) {
  const fragment = `#${runs.map((keys) => kKey + encodeURIComponent(keys.replace(kNotTyped, ''))).join('&')}`;
  if (fragment.length > kMostFragmentCharacters) return { tooLong: true, length: fragment.length };
  return { link: `${base.replace(/#.*$/s, '')}${fragment}` };
}

// What a fragment (location.hash, with its '#') asks to type: { runs },
// null when it is no session's (empty, or of another form), { tooLong } over
// the limit, { malformed } when its percent-encoding is broken.
export function keysOfFragment(hash) {
  if (!hash.startsWith(`#${kKey}`)) return null;
  if (hash.length > kMostFragmentCharacters) return { tooLong: true, length: hash.length };
  const runs = [];
  for (const part of hash.slice(1).split('&')) {
    if (!part.startsWith(kKey)) return { malformed: true };
    try {
      runs.push(decodeURIComponent(part.slice(kKey.length)).replace(kNotTyped, ''));
    } catch {
      return { malformed: true };
    }
  }
  return { runs };
}

// A run's keys as the lines to type, one each time the program waits: each
// ended by LF, Ctrl-D or Ctrl-C, and what follows the last of them.
export function linesToType(keys) {
  return keys.match(/[^\n\x03\x04]*[\n\x03\x04]|[^\n\x03\x04]+$/g) ?? [];
}
