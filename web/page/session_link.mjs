// A link that reproduces a session: the address of the page with, in its
// fragment, the keys that handed the program its lines. The fragment never
// reaches a server; the page that opens it types the keys into a new run,
// as a paste types them, and nothing else is ever done with them.
//
//   page.html#righe=4%0A5%203%0A5%0A
//
// after "#righe=", the keys percent-encoded as UTF-8 (encodeURIComponent):
// each line ended by LF, a Ctrl-D as the character U+0004. Only what a
// line can hold is typed: a tab, the printable characters, LF and Ctrl-D;
// any other control character in a fragment (an escape, a Ctrl-C, a CR) is
// left out.
//
//   sessionLink('https://x/', '4\n5 3\n5\n')  // { link: 'https://x/#righe=4%0A5%203%0A5%0A' }
//   keysOfFragment('#righe=4%0A5%203%0A5%0A')  // { keys: '4\n5 3\n5\n' }
const kKey = 'righe=';
// The longest fragment made or taken, in characters: a few hundred lines,
// well within what any browser, mail program or school platform passes on.
export const kMostFragmentCharacters = 8000;

const kNotTyped = /[^\t\n\x04\x20-\x7e\x80-\u{10ffff}]|\x7f/gu;

// The link to base (the page's address, any fragment of its own dropped)
// that types keys; { tooLong: true } when its fragment would pass the limit.
export function sessionLink(base, keys) {
  const fragment = `#${kKey}${encodeURIComponent(keys.replace(kNotTyped, ''))}`;
  if (fragment.length > kMostFragmentCharacters) return { tooLong: true, length: fragment.length };
  return { link: `${base.replace(/#.*$/s, '')}${fragment}` };
}

// What a fragment (location.hash, with its '#') asks to type: { keys },
// null when it is no session's (empty, or of another form), { tooLong } over
// the limit, { malformed } when its percent-encoding is broken.
export function keysOfFragment(hash) {
  if (!hash.startsWith(`#${kKey}`)) return null;
  if (hash.length > kMostFragmentCharacters) return { tooLong: true, length: hash.length };
  let keys;
  try {
    keys = decodeURIComponent(hash.slice(1 + kKey.length));
  } catch {
    return { malformed: true };
  }
  return { keys: keys.replace(kNotTyped, '') };
}
