// The platform's own panels, drawn over a screen's view: the colour
// picker, the document picker, the video player, a sheet's grabber and
// close button, the system's permission questions, the platform's notices,
// and the hint on an empty library. Like the rest of the page they decide
// nothing: what a person does in them goes back as automation commands.

// An empty library says how to begin.
export function findSnap(snap, test) {
  if (!snap) return null;
  if (test(snap)) return snap;
  for (const child of snap.subviews || []) {
    const found = findSnap(child, test);
    if (found) return found;
  }
  return null;
}

export function renderEmptyHint(layer, view) {
  const grid = findSnap(view, (snap) => snap.itemCount !== undefined);
  const empty = grid && grid.itemCount === 0;
  if (!empty) {
    if (layer._hint) layer._hint.remove();
    layer._hint = null;
    return;
  }
  if (!layer._hint) {
    layer._hint = document.createElement('div');
    layer._hint.className = 'empty-hint';
    layer._hint.setAttribute('role', 'note');
    layer._hint.textContent = 'No scripts yet. Press + to write a script, make a folder or import a document.';
  }
  layer.appendChild(layer._hint);
}

function hex(color) {
  return `#${color.slice(0, 3).map((v) => Math.round(Math.min(1, Math.max(0, v)) * 255).toString(16).padStart(2, '0')).join('')}`;
}

// Colours a finger picks in one tap, beside the browser's own colour well.
const SWATCHES = [
  ['Black', '#000000'], ['White', '#ffffff'], ['Grey', '#808080'], ['Red', '#ff0000'], ['Orange', '#ff9500'],
  ['Yellow', '#ffff00'], ['Green', '#00c000'], ['Blue', '#0050ff'], ['Purple', '#a040ff'], ['Cream', '#fff5d0'],
];

// The platform's colour picker: one-tap swatches, the browser's own colour
// well and, when the picker takes transparency, an opacity slider.
export function renderColorPicker(layer, screen, actions) {
  if (!layer._picker) {
    const panel = layer.appendChild(document.createElement('div'));
    panel.className = 'color-picker';
    panel.innerHTML = '<div class="picker-swatches"></div>'
      + '<label>Other colour <input type="color" class="picker-well" aria-label="Other colour"></label>'
      + '<label class="picker-alpha">Opacity <input type="range" min="0" max="1" step="0.01" aria-label="Opacity"></label>';
    const well = panel.querySelector('.picker-well');
    const alpha = panel.querySelector('.picker-alpha input');
    const pickHex = (value) => {
      const channel = (at) => parseInt(value.slice(at, at + 2), 16) / 255;
      actions.pickColor([channel(1), channel(3), channel(5), Number(alpha.value)]);
    };
    const swatches = panel.querySelector('.picker-swatches');
    for (const [name, value] of SWATCHES) {
      const swatch = swatches.appendChild(document.createElement('button'));
      swatch.type = 'button';
      swatch.className = 'picker-swatch';
      swatch.dataset.color = value;
      swatch.style.background = value;
      swatch.setAttribute('aria-label', name);
      swatch.title = name;
      swatch.addEventListener('click', () => {
        well.value = value;
        pickHex(value);
      });
    }
    well.addEventListener('input', () => pickHex(well.value));
    alpha.addEventListener('input', () => pickHex(well.value));
    layer._picker = panel;
  }
  const color = screen.selectedColor || [1, 1, 1, 1];
  const well = layer._picker.querySelector('.picker-well');
  const alpha = layer._picker.querySelector('.picker-alpha input');
  if (document.activeElement !== well) well.value = hex(color);
  if (document.activeElement !== alpha) alpha.value = String(color[3] ?? 1);
  layer._picker.querySelector('.picker-alpha').hidden = screen.supportsAlpha === false;
}

// A sheet is swiped away by its grabber at the top edge, or closed with
// the close button in its corner; Esc does the same.
export function renderSheetGrabber(layer, sheet, closeButton, actions) {
  if (!sheet) {
    if (layer._grabber) layer._grabber.remove();
    if (layer._close) layer._close.remove();
    layer._grabber = null;
    layer._close = null;
    return;
  }
  if (!layer._grabber) {
    const grabber = document.createElement('div');
    grabber.className = 'sheet-grabber';
    grabber.setAttribute('role', 'button');
    grabber.setAttribute('aria-label', 'Swipe away');
    grabber.title = 'Close (Esc)';
    grabber.addEventListener('click', () => actions.swipeAway());
    layer._grabber = grabber;
    const close = document.createElement('button');
    close.type = 'button';
    close.className = 'sheet-close';
    close.setAttribute('aria-label', 'Close');
    close.title = 'Close (Esc)';
    close.textContent = '\u00D7';
    close.addEventListener('click', () => actions.swipeAway());
    layer._close = close;
  }
  layer.appendChild(layer._grabber);
  if (closeButton) layer.appendChild(layer._close);
  else layer._close.remove();
}

// The platform's player is a video element over the saved take, which the
// server streams from its media folder with range requests.
export function renderPlayer(layer, screen) {
  const name = (screen.url || '').split('/').pop();
  if (!layer._player) {
    const video = layer.appendChild(document.createElement('video'));
    video.className = 'player-video';
    video.controls = true;
    video.playsInline = true;
    const note = layer.appendChild(document.createElement('div'));
    note.className = 'player-note';
    note.hidden = true;
    video.addEventListener('error', () => {
      note.textContent = 'This take cannot be played in the browser.';
      note.hidden = false;
    });
    layer._player = video;
  }
  const video = layer._player;
  const source = name ? `/media/${encodeURIComponent(name)}` : '';
  if (video.dataset.source !== source) {
    video.dataset.source = source;
    video.src = source;
  }
  if (screen.playing && video.paused && !video.error) video.play().catch(() => {});
}

// The platform's document picker is the browser's file chooser, or a file
// dropped on the panel. The chosen file is uploaded; the device then
// carries on as with any picked document.
export function renderDocumentPicker(layer, actions) {
  if (layer._documents) return;
  const panel = layer.appendChild(document.createElement('div'));
  panel.className = 'document-picker';
  panel.innerHTML = '<div class="document-picker-title">Choose a document to import</div>'
    + '<label class="document-picker-drop">Choose a file, or drop it here'
    + '<input type="file" class="document-picker-file"></label>'
    + '<div class="document-picker-status" role="status"></div>';
  const input = panel.querySelector('.document-picker-file');
  const status = panel.querySelector('.document-picker-status');
  const send = (file) => {
    if (!file) return;
    status.textContent = `Uploading ${file.name}\u2026`;
    input.disabled = true;
    actions.uploadDocument(file).then((error) => {
      input.disabled = false;
      status.textContent = error || '';
    });
  };
  input.addEventListener('change', () => send(input.files[0]));
  panel.addEventListener('dragover', (event) => { event.preventDefault(); panel.classList.add('dragging'); });
  panel.addEventListener('dragleave', () => panel.classList.remove('dragging'));
  panel.addEventListener('drop', (event) => {
    event.preventDefault();
    panel.classList.remove('dragging');
    send(event.dataTransfer.files[0]);
  });
  layer._documents = panel;
}

const PERMISSION_TITLES = {
  camera: '\u201CCuewright\u201D would like to access the camera',
  microphone: '\u201CCuewright\u201D would like to access the microphone',
  photoLibrary: '\u201CCuewright\u201D would like to access your photos',
};

// One of the platform's own questions, drawn as the system's prompt over
// everything: kept while its key stays the same, gone when there is none.
function renderSystemPrompt(windowElement, current, question) {
  if (!question) {
    if (current) current.remove();
    return null;
  }
  if (current && current._key === question.key) {
    if (current.parentNode !== windowElement) windowElement.appendChild(current);
    return current;
  }
  if (current) current.remove();
  const layer = windowElement.appendChild(document.createElement('div'));
  layer.className = `layer alert-layer system-prompt ${question.className || ''}`;
  layer._key = question.key;
  layer.dataset.question = question.key;
  layer.innerHTML = '<div class="backdrop"></div><div class="alert" role="alertdialog"><div class="alert-head"><div class="alert-title"></div><div class="alert-message"></div></div>'
    + '<div class="alert-actions side-by-side"><div class="alert-action" role="button"></div><div class="alert-action cancel" role="button"></div></div></div>';
  layer.querySelector('.alert-title').textContent = question.title;
  layer.querySelector('.alert-message').textContent = question.message || '';
  const [no, yes] = layer.querySelectorAll('.alert-action');
  no.textContent = question.no;
  no.dataset.action = question.no;
  yes.textContent = question.yes;
  yes.dataset.action = question.yes;
  no.addEventListener('click', () => question.answer(false));
  yes.addEventListener('click', () => question.answer(true));
  return layer;
}

// The platform's permission questions, one at a time.
export function renderPermissionPrompt(windowElement, current, questions, actions) {
  const kind = questions && questions[0];
  return renderSystemPrompt(windowElement, current, kind && {
    key: `permission:${kind}`,
    title: PERMISSION_TITLES[kind] || kind,
    no: 'Don\u2019t Allow',
    yes: 'Allow',
    answer: (grant) => actions.answerPermission(kind, grant),
  });
}

// A remote sender asking to drive this prompter: accept or decline.
export function renderPeerInvitation(windowElement, current, invitations, actions) {
  const invitation = invitations && invitations[0];
  return renderSystemPrompt(windowElement, current, invitation && {
    key: `peer:${invitation.from}\u0000${invitation.to}`,
    className: 'peer-invitation',
    title: `\u201C${invitation.from}\u201D wants to control this prompter`,
    message: 'It can start, stop and rewind the run and change its speed.',
    no: 'Decline',
    yes: 'Accept',
    answer: (accept) => actions.answerPeer(invitation.from, accept),
  });
}

// The platform's notices (a microphone that cannot hear, a library that
// cannot be saved): a banner along the top, above every screen, that never
// takes a touch meant for the screen below.
export function renderNotices(windowElement, current, notices) {
  const texts = Object.values(notices || {});
  if (!texts.length) {
    if (current) current.remove();
    return null;
  }
  const banner = current || document.createElement('div');
  banner.className = 'platform-notices';
  banner.setAttribute('role', 'status');
  const shape = JSON.stringify(texts);
  if (banner._shape !== shape) {
    banner._shape = shape;
    banner.textContent = '';
    for (const text of texts) banner.appendChild(document.createElement('p')).textContent = text;
  }
  if (banner.parentNode !== windowElement) windowElement.appendChild(banner);
  return banner;
}
