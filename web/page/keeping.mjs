// What a user keeps of a session: the transcript copied or saved as a file,
// the selected text copied, a link that reproduces the session. Each
// notice says what really happened: a page in another site's frame may be
// denied the clipboard or downloads, and where that cannot be known the
// notice says what was asked of the browser, and what to do if it fails.
import { sessionLink } from './session_link.mjs';

export const kSavedName = 'calcomb-sessione.txt';

// Whether the page is in a frame of another page.
export function isFramed() {
  try {
    return window.top !== window.self;
  } catch {
    return true;
  }
}

// Whether this frame may start downloads: true at the top, false in a
// sandbox without allow-downloads, null where the frame's element cannot be
// seen (a frame of another origin).
function mayDownload() {
  if (!isFramed()) return true;
  try {
    const frame = window.frameElement;
    if (!frame) return null;
    return !frame.hasAttribute('sandbox') || frame.sandbox.contains('allow-downloads');
  } catch {
    return null;
  }
}

// text on the clipboard: by the Clipboard API, else by the older copy
// command on a text field of a moment. Resolves to whether it got there.
export async function copyText(text) {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    const focused = document.activeElement;
    const field = document.createElement('textarea');
    field.value = text;
    field.setAttribute('readonly', '');
    field.style.position = 'fixed';
    field.style.opacity = '0';
    document.body.append(field);
    field.select();
    let copied = false;
    try {
      copied = document.execCommand('copy');
    } catch {
      copied = false;
    }
    field.remove();
    focused?.focus?.();
    return copied;
  }
}

function notCopied() {
  if (isFramed()) {
    return 'Il sito che ospita questa pagina non le permette di copiare negli appunti ' +
           '(serve allow="clipboard-write" sulla cornice): usare «Salva la trascrizione».';
  }
  if (!window.isSecureContext) return 'Copiare richiede una pagina servita da https:// o da localhost: usare «Salva la trascrizione».';
  return 'Il browser non ha permesso di copiare negli appunti: usare «Salva la trascrizione».';
}

// The buttons copy, save and link, and the copy key over a selection.
// transcriptText() gives the transcript's text, runKeys() the keys each run
// of the visit was handed, in order; notice is the element of the notices.
export function keepSessions({ transcriptText, runKeys, notice }) {
  const say = (message) => {
    notice.textContent = message;
  };
  document.getElementById('copy').addEventListener('click', async () => {
    say(await copyText(transcriptText()) ? 'Trascrizione di tutte le esecuzioni copiata negli appunti.' : notCopied());
  });
  document.getElementById('save').addEventListener('click', () => {
    const allowed = mayDownload();
    if (allowed === false) {
      say('Il sito che ospita questa pagina non le permette di scaricare file (manca allow-downloads): ' +
          'la trascrizione non è stata salvata. Usare «Copia la trascrizione».');
      return;
    }
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([transcriptText()], { type: 'text/plain;charset=utf-8' }));
    link.download = kSavedName;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    say(allowed ? `Trascrizione salvata in ${kSavedName} (nei download del browser).`
      : `Chiesto al browser di scaricare ${kSavedName}. Il sito che ospita questa pagina può impedirlo: ` +
        'se il file non compare, usare «Copia la trascrizione».');
  });
  // The link types every run of the visit again; a visit too long for a
  // link gets one of its last run alone, and says so.
  document.getElementById('link').addEventListener('click', async () => {
    const runs = runKeys();
    let made = sessionLink(location.href, runs);
    let which = runs.length === 1 ? 'l\'esecuzione' : `le ${runs.length} esecuzioni`;
    if (made.tooLong && runs.length > 1) {
      const whole = made.length;
      made = sessionLink(location.href, runs.slice(-1));
      which = `solo l'ultima esecuzione (tutte, ${whole} caratteri, passerebbero il limite di 8000)`;
    }
    if (made.tooLong) {
      say(`Il collegamento sarebbe troppo lungo (${made.length} caratteri, al massimo 8000): non è stato creato. ` +
          'Salvare la trascrizione.');
      return;
    }
    say(await copyText(made.link)
      ? `Collegamento copiato negli appunti: aperto, riscrive ${which} di questa sessione.`
      : `${notCopied()} Il collegamento: ${made.link}`);
  });
  // The copy key over selected text in the terminal.
  return async (text) => {
    if (await copyText(text)) say('Testo selezionato copiato negli appunti.');
  };
}
