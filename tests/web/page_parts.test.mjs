// The page's pure parts, under Node: the transcript's terminal moves, the
// line discipline, the session link's encoding and the status sentences.
//   node --test tests/web/page_parts.test.mjs
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { LineDiscipline } from '../../web/page/line_discipline.mjs';
import { endOfRunSentence } from '../../web/page/run_outcome.mjs';
import { keysOfFragment, kMostFragmentCharacters, linesToType, sessionLink } from '../../web/page/session_link.mjs';
import { Transcript } from '../../web/page/transcript.mjs';

describe('Transcript', () => {
  // Each case: what is written, in pieces; the lines left, the cursor's line.
  const cases = [
    { name: 'whole lines', writes: ['a\r\nb\r\n'], lines: ['a', 'b'], current: '' },
    { name: 'a line in pieces', writes: ['Scri', 'vere\r', '\n5'], lines: ['Scrivere'], current: '5' },
    { name: 'backspace over a typed character', writes: ['12\b \b3'], lines: [], current: '13' },
    { name: 'backspace at the line start stays', writes: ['\b\bx'], lines: [], current: 'x' },
    { name: 'carriage return overwrites', writes: ['abc\rX'], lines: [], current: 'Xbc' },
    { name: 'trailing blanks dropped', writes: ['a  \r\n   '], lines: ['a'], current: '' },
    { name: 'LF alone keeps the column', writes: ['ab\ncd'], lines: ['ab'], current: '  cd' },
    { name: 'control characters other than the moves ignored', writes: ['a\x07\x1b\x7fb\r\n'], lines: ['ab'], current: '' },
    { name: 'fast path after a partial line', writes: ['x', 'y\r\nz\r\n'], lines: ['xy', 'z'], current: '' },
    { name: 'fast path with a control inside falls back', writes: ['a\bb\r\nc\r\n'], lines: ['b', 'c'], current: '' },
    { name: 'a report: line, address, empty line',
      writes: ['Runtime error 106 at $000089D8\r\n  $000089D8\r\n\r\n'],
      lines: ['Runtime error 106 at $000089D8', '  $000089D8', ''], current: '' },
  ];
  for (const { name, writes, lines, current } of cases) {
    test(name, () => {
      const transcript = new Transcript();
      for (const piece of writes) transcript.write(piece);
      assert.deepEqual(transcript.lines, lines);
      assert.equal(transcript.current(), current.trimEnd());
      assert.equal(transcript.text(), lines.map((line) => `${line}\r\n`).join('') + current.trimEnd());
    });
  }
});

describe('LineDiscipline', () => {
  // Each case: the keys typed; the lines the program reads (null: the end
  // of input), what is echoed, whether the run was interrupted, and the
  // keys a link would carry.
  const cases = [
    { name: 'a line', keys: '5 3\r', reads: ['5 3\n'], echo: '5 3\r\n', handed: '5 3\n' },
    { name: 'LF as Enter', keys: '4\n', reads: ['4\n'], echo: '4\r\n', handed: '4\n' },
    { name: 'Backspace takes back', keys: '12\x7f3\r', reads: ['13\n'], echo: '12\b \b3\r\n', handed: '13\n' },
    { name: 'Backspace on an empty line does nothing', keys: '\x7f\b1\r', reads: ['1\n'], echo: '1\r\n', handed: '1\n' },
    { name: 'Ctrl-D on an empty line: end of input', keys: '\x04', reads: [null], echo: '', handed: '\x04' },
    { name: 'Ctrl-D after text hands it without a line end', keys: '7\x04', reads: ['7'], echo: '7', handed: '7\x04' },
    { name: 'Ctrl-C interrupts and drops the line', keys: '12\x03', reads: [], echo: '12^C', interrupted: true,
      handed: '12\x03' },
    { name: 'escape sequences (arrows, F-keys) ignored', keys: '\x1b[A1\x1bOP\x1b[15~2\r', reads: ['12\n'],
      echo: '12\r\n', handed: '12\n' },
    { name: 'a tab is kept', keys: '1\t2\r', reads: ['1\t2\n'], echo: '1\t2\r\n', handed: '1\t2\n' },
    { name: 'other control characters dropped', keys: '1\x01\x022\r', reads: ['12\n'], echo: '12\r\n', handed: '12\n' },
    { name: 'pasted lines in order', keys: '1\r5 2\r0\r', reads: ['1\n', '5 2\n', '0\n'], echo: '1\r\n5 2\r\n0\r\n',
      handed: '1\n5 2\n0\n' },
  ];
  for (const { name, keys, reads, echo, interrupted = false, handed } of cases) {
    test(name, () => {
      let echoed = '';
      let stopped = false;
      const discipline = new LineDiscipline((text) => {
        echoed += text;
      }, () => {
        stopped = true;
      });
      discipline.type(keys);
      const got = [];
      for (let bytes = discipline.read(100); bytes !== null; bytes = discipline.read(100)) {
        got.push(bytes.length === 0 ? null : new TextDecoder().decode(bytes));
      }
      assert.deepEqual(got, reads);
      assert.equal(echoed, echo);
      assert.equal(stopped, interrupted);
      assert.equal(discipline.handedKeys(), handed);
    });
  }

  test('a line longer than a read comes in pieces', () => {
    const discipline = new LineDiscipline(() => {}, () => {});
    discipline.type('123456\r');
    const pieces = [];
    for (let bytes = discipline.read(4); bytes !== null; bytes = discipline.read(4)) pieces.push(new TextDecoder().decode(bytes));
    assert.deepEqual(pieces, ['1234', '56\n']);
  });

  test('a waiting read wakes on a line, not before', async () => {
    const discipline = new LineDiscipline(() => {}, () => {});
    let woken = false;
    const waited = discipline.waitForInput().then(() => {
      woken = true;
    });
    discipline.type('12');
    await new Promise((resolve) => setTimeout(resolve));
    assert.equal(woken, false);
    discipline.type('\r');
    await waited;
    assert.equal(woken, true);
  });
});

describe('session link', () => {
  const base = 'https://scuola.example/calcomb/';
  // Runs whose keys must come back the same after the round trip.
  const roundTrips = [
    ['a walk-through', ['4\n5 3\n5\n']],
    ['an error, then a run after it', ['1\n5 x\n', '4\n5 3\n5\n']],
    ['Ctrl-D', ['2\n3 4\n\x04']],
    ['a run ended by Ctrl-C, a run begun', ['3\n17\x03', '']],
    ['blanks, a tab and a comma', ['  1\t\n52, 5\n']],
    ['accented letters and beyond the BMP', ['è\u{1f600}\n']],
    ['markup is only text', ['<img src=x onerror=alert(1)>\n&amp;\n']],
    ['ampersands, equals, percent signs and hashes', ['%41 #1 $10 &7 0x1F a=b&righe=c\n']],
    ['nothing typed', ['']],
  ];
  for (const [name, runs] of roundTrips) {
    test(`round trip: ${name}`, () => {
      const { link } = sessionLink(base, runs);
      assert.ok(link.startsWith(`${base}#righe=`));
      assert.equal(new URL(link).origin + new URL(link).pathname, base);
      assert.deepEqual(keysOfFragment(new URL(link).hash), { runs });
    });
  }

  test('the format: one righe= a run, joined by &', () => {
    assert.equal(sessionLink(base, ['1\n', '4\n5 3\n']).link, `${base}#righe=1%0A&righe=4%0A5%203%0A`);
  });

  test('a fragment of the page itself is replaced', () => {
    assert.equal(sessionLink(`${base}#righe=9%0A`, ['1\n']).link, `${base}#righe=1%0A`);
  });

  test('control characters other than LF, tab, Ctrl-D and Ctrl-C are left out', () => {
    assert.deepEqual(keysOfFragment('#righe=1%0D%0A%1B%5BA%7F2%0A%03'), { runs: ['1\n[A2\n\x03'] });
    assert.equal(sessionLink(base, ['1\x1b\r\n']).link, `${base}#righe=1%0A`);
  });

  test('fragments of other forms are no session', () => {
    for (const hash of ['', '#', '#guide', '#righe', '#RIGHE=1%0A', '?righe=1']) assert.equal(keysOfFragment(hash), null, hash);
  });

  test('broken fragments are refused', () => {
    for (const hash of ['#righe=%E0%A4%A', '#righe=%ZZ', '#righe=1%0A&x=2', '#righe=1%0A&']) {
      assert.deepEqual(keysOfFragment(hash), { malformed: true }, hash);
    }
  });

  test('the size limit, at its edge', () => {
    const prefix = '#righe='.length;
    const fits = '1'.repeat(kMostFragmentCharacters - prefix);
    assert.ok(sessionLink(base, [fits]).link);
    assert.deepEqual(sessionLink(base, [`${fits}1`]), { tooLong: true, length: kMostFragmentCharacters + 1 });
    assert.deepEqual(keysOfFragment(`#righe=${fits}`), { runs: [fits] });
    assert.deepEqual(keysOfFragment(`#righe=${fits}1`), { tooLong: true, length: kMostFragmentCharacters + 1 });
    // Encoded characters count as they travel: a blank is three.
    assert.ok(sessionLink(base, [' '.repeat(Math.ceil((kMostFragmentCharacters - prefix) / 3) + 1)]).tooLong);
  });

  test('a run\'s keys as the lines typed one at a time', () => {
    const cases = [
      ['4\n5 3\n5\n', ['4\n', '5 3\n', '5\n']],
      ['2\n3 4\n\x04', ['2\n', '3 4\n', '\x04']],
      ['7\x04', ['7\x04']],
      ['3\n17\x03', ['3\n', '17\x03']],
      ['1\n\n5', ['1\n', '\n', '5']],
      ['', []],
    ];
    for (const [keys, lines] of cases) assert.deepEqual(linesToType(keys), lines, JSON.stringify(keys));
  });
});

describe('status at the end of a run', () => {
  // The screen reader test finds the end of a run so, and the exit code.
  const kEndOfRun = /^(Esecuzione terminata|Interrotto) .*codice di uscita (\d+)/;
  const cases = [
    [0, false, /finito normalmente/],
    [106, false, /non era un numero intero.*(lettere|virgola|punto).*separati da uno spazio/],
    [205, false, /troppo grande.*[Pp]ermutazioni fino a N = 170/],
    [130, true, /fermata/],
    [101, false, /non è riuscito a scrivere/],
    [5, false, /non è riuscito a leggere/],
    [150, false, /non è riuscito a leggere/],
    [162, false, /non è riuscito a leggere/],
    [216, false, /errore/],
  ];
  for (const [code, interrupted, words] of cases) {
    test(`exit code ${code}${interrupted ? ', interrupted' : ''}`, () => {
      const sentence = endOfRunSentence(code, interrupted);
      assert.equal(Number(kEndOfRun.exec(sentence)?.[2]), code);
      assert.match(sentence, words);
      assert.match(sentence, /Premere Invio/);
      // Without how to begin again, when a new run follows at once.
      const alone = endOfRunSentence(code, interrupted, { next: false });
      assert.equal(Number(kEndOfRun.exec(alone)?.[2]), code);
      assert.match(alone, words);
      assert.doesNotMatch(alone, /Premere Invio/);
    });
  }
});
