// Draws the toolkit model. The state comes from the server's snapshots: the
// window's screen tree, each screen with its view tree. Views become
// absolutely placed elements, one point per CSS pixel, with their colours,
// corners, borders, shadows, transforms and layer animations. What is on
// top (the top of the navigation stack, then presented screens and alerts)
// is drawn last and is the only layer that takes input.
//
// Nothing here decides anything: input goes back to the server as it
// happens (see app.js), and the next snapshot shows what it did.
//
// A part of the state whose object did not change since the last frame is
// not touched (patches share unchanged parts, see patch.js), so a frame in
// which only a text view's offset moved costs one style change.

import {
  findSnap, renderColorPicker, renderDocumentPicker, renderEmptyHint, renderNotices, renderPeerInvitation, renderPermissionPrompt,
  renderPlayer, renderSheetGrabber,
} from './panels.js';
import { renderAlert } from './alerts.js';
import { animationCss, matrix } from './animations.js';

const NAV_BAR_HEIGHT = 44;

export function rgba(color, alphaScale = 1) {
  if (!Array.isArray(color)) return '';
  const [r, g, b, a] = color;
  const byte = (v) => Math.round(Math.min(1, Math.max(0, v)) * 255);
  return `rgba(${byte(r)}, ${byte(g)}, ${byte(b)}, ${Math.min(1, Math.max(0, (a ?? 1) * alphaScale))})`;
}

function px(value) {
  return `${value}px`;
}

function font(size, weight = 400) {
  return `${weight} ${size}px system-ui, sans-serif`;
}

// --- views -------------------------------------------------------------

const KINDS = new Set(['View', 'Label', 'Button', 'TextView', 'TextField', 'Slider', 'ActivityIndicator',
  'Switch', 'SegmentedControl', 'Stepper', 'ScrollView', 'CollectionView', 'ImageView']);
const ALIASES = { EditableTextView: 'TextView', TableView: 'ScrollView', BarButtonItem: 'Button' };

// How to draw a view: by its type, or for a type this page does not know
// (a subclass, a control added later) by what its snapshot records; a view
// that records nothing special is drawn as a plain view.
function kindOf(snap) {
  const type = snap.type;
  if (KINDS.has(type)) return type;
  if (ALIASES[type]) return ALIASES[type];
  const has = (field) => Object.prototype.hasOwnProperty.call(snap, field);
  if (has('on')) return 'Switch';
  if (Array.isArray(snap.segments)) return 'SegmentedControl';
  if (has('step') && has('value')) return 'Stepper';
  if (has('value') && has('minimum') && has('maximum')) return 'Slider';
  if (has('text') && has('contentOffset')) return 'TextView';
  if (has('contentOffset') && has('contentSize')) return has('itemCount') ? 'CollectionView' : 'ScrollView';
  if (has('title') && has('titleColor')) return 'Button';
  if (has('text') && has('lines')) return 'Label';
  if (has('text') && has('textColor')) return 'TextField';
  if (has('animating')) return 'ActivityIndicator';
  if (snap.image && typeof snap.image === 'object') return 'ImageView';
  return 'View';
}

function createView(kind) {
  const el = document.createElement('div');
  el.className = `view view-${kind}`;
  el.dataset.view = kind;
  el._kind = kind;
  if (kind === 'Label') {
    el._content = el.appendChild(document.createElement('div'));
    el._content.className = 'label-text';
  } else if (kind === 'Button') {
    el._content = el.appendChild(document.createElement('div'));
    el._content.className = 'button-title';
  } else if (kind === 'TextField') {
    el._content = el.appendChild(document.createElement('input'));
    el._content.type = 'text';
  } else if (kind === 'Slider') {
    el._content = el.appendChild(document.createElement('input'));
    el._content.type = 'range';
    el._content.step = 'any';
  } else if (kind === 'ActivityIndicator') {
    el._content = el.appendChild(document.createElement('div'));
    el._content.className = 'spinner';
  } else if (kind === 'Switch') {
    el._content = el.appendChild(document.createElement('div'));
    el._content.className = 'switch-track';
    el._content.appendChild(document.createElement('div')).className = 'switch-knob';
  } else if (kind === 'SegmentedControl' || kind === 'Stepper') {
    el._content = el.appendChild(document.createElement('div'));
    el._content.className = kind === 'Stepper' ? 'segments stepper' : 'segments';
    if (kind === 'Stepper') el._content.innerHTML = '<div class="segment">\u2212</div><div class="segment">+</div>';
  } else if (kind === 'ScrollView') {
    // Subviews sit in the content, which moves by the content offset.
    el._content = el.appendChild(document.createElement('div'));
    el._content.className = 'scroll-content';
    el._childHost = el._content;
  } else if (kind === 'ImageView') {
    el._content = el.appendChild(document.createElement('div'));
    el._content.className = 'image';
  }
  return el;
}

function applyBase(el, snap) {
  const style = el.style;
  const [x, y, w, h] = snap.frame || [0, 0, 0, 0];
  style.left = px(x);
  style.top = px(y);
  style.width = px(w);
  style.height = px(h);
  style.display = snap.hidden ? 'none' : '';
  style.opacity = snap.alpha ?? '';
  style.backgroundColor = snap.background ? rgba(snap.background) : '';
  style.borderRadius = snap.cornerRadius ? px(snap.cornerRadius) : '';
  const kind = el._kind;
  const scrolls = kind === 'TextView' || kind === 'ScrollView' || kind === 'CollectionView';
  style.overflow = snap.clips || scrolls ? 'hidden' : '';
  const shadows = [];
  // A layer's border is drawn inside its bounds, over its background.
  if (snap.borderWidth) shadows.push(`inset 0 0 0 ${px(snap.borderWidth)} ${rgba(snap.borderColor)}`);
  if (snap.shadow) {
    const { color, offset, radius, opacity } = snap.shadow;
    shadows.push(`${px(offset[0])} ${px(offset[1])} ${px(radius)} ${rgba(color, opacity)}`);
  }
  style.boxShadow = shadows.join(', ');
  style.transform = snap.transform ? matrix(snap.transform) : '';
  const animation = animationCss(snap);
  if (style.animation !== animation) style.animation = animation;
  el.classList.toggle('gestures', Array.isArray(snap.gestures) && snap.gestures.length > 0);
}

function setText(node, text) {
  if (node.textContent !== text) node.textContent = text;
}

function applyLabel(el, snap, pending) {
  const text = el._content;
  setText(text, snap.text ?? '');
  text.style.font = font(snap.fontSize ?? 17, snap.bold ? 600 : 400);
  text.style.color = rgba(snap.textColor);
  text.style.textAlign = snap.alignment || 'left';
  const lines = snap.lines ?? 1;
  text.classList.toggle('one-line', lines === 1);
  text.classList.toggle('clamped', lines > 1);
  text.style.webkitLineClamp = lines > 1 ? String(lines) : '';
  if (snap.minimumScale !== undefined) pending.push(() => shrinkToFit(el, text, snap));
}

// A label that adjusts its font size shrinks its text, down to its minimum
// scale, until the text fits its frame.
function shrinkToFit(el, text, snap) {
  if (el.style.display === 'none' || !el.isConnected) return;
  const size = snap.fontSize ?? 17;
  const smallest = size * (snap.minimumScale || 0);
  const fits = () => text.scrollWidth <= el.clientWidth + 0.5 && text.scrollHeight <= el.clientHeight + 0.5;
  const weight = snap.bold ? 600 : 400;
  text.style.font = font(size, weight);
  if (fits()) return;
  let low = smallest, high = size;
  for (let i = 0; i < 8; i += 1) {
    const mid = (low + high) / 2;
    text.style.font = font(mid, weight);
    if (fits()) low = mid;
    else high = mid;
  }
  text.style.font = font(low, weight);
}

const IMAGE_GLYPHS = {
  play: '\u25B6', start: '\u25B6', stop: '\u25A0', pause: '\u2016',
  xmark: '\u00D7', gear: '\u2699', settings: '\u2699', plus: '+', add: '+', edit: '\u270E', pencil: '\u270E',
  camera: '\u25C9', video: '\u25C9', back: '\u2039', close: '\u00D7', trash: '\u2715',
  folder: '\u25A4', remote: '\u21C4', share: '\u2191',
};

// What a button drawn as a glyph says to a screen reader and in its
// tooltip: by the control's name, else by its image.
const BUTTON_NAMES = {
  cameraBtn: 'Saved videos', remoteBtn: 'Remote control', addScriptButton: 'Add a script or folder',
};
const IMAGE_NAMES = {
  play: 'Play', start: 'Start', stop: 'Stop', pause: 'Pause', xmark: 'Close', close: 'Close', gear: 'Settings',
  settings: 'Settings', plus: 'Add', add: 'Add', edit: 'Edit', pencil: 'Edit', camera: 'Saved videos',
  video: 'Saved videos', back: 'Back', trash: 'Delete', folder: 'Folder', remote: 'Remote control', share: 'Share',
};

function applyButton(el, snap) {
  const title = snap.title || '';
  let label = title;
  let name = '';
  if (!label && snap.image) {
    const key = Object.keys(IMAGE_GLYPHS).find((word) => snap.image.toLowerCase().includes(word));
    label = key ? IMAGE_GLYPHS[key] : snap.image;
    name = BUTTON_NAMES[snap.name] || (key && IMAGE_NAMES[key]) || snap.image;
  }
  // A bar item with neither title nor image is a space, not a control.
  if (label) {
    el.setAttribute('role', 'button');
    el.removeAttribute('aria-hidden');
  } else {
    el.removeAttribute('role');
    el.setAttribute('aria-hidden', 'true');
  }
  if (name) {
    el.setAttribute('aria-label', name);
    el.title = name;
  } else {
    el.removeAttribute('aria-label');
    el.removeAttribute('title');
  }
  setText(el._content, label);
  el._content.style.font = font(snap.fontSize ?? 17, 500);
  el._content.style.color = rgba(snap.titleColor);
  el.classList.toggle('disabled', snap.enabled === false);
}

function applyTextView(el, snap, previous, actions) {
  const editable = snap.editable === true;
  if (!el._content || el._content._editable !== editable) {
    if (el._content) el._content.remove();
    const content = document.createElement(editable ? 'textarea' : 'div');
    content.className = editable ? 'text-edit' : 'text-content';
    content._editable = editable;
    content.spellcheck = false;
    if (editable) {
      content.addEventListener('input', () => actions.setText(el._path, el._name, content.value));
    }
    el.insertBefore(content, el.firstChild);
    el._content = content;
  }
  const content = el._content;
  const [offsetX, offsetY] = snap.contentOffset || [0, 0];
  const inset = snap.contentInset || [0, 0, 0, 0];
  content.style.font = font(snap.fontSize ?? 17);
  content.style.color = rgba(snap.textColor);
  content.style.padding = `${px(inset[0])} ${px(inset[3])} ${px(inset[2])} ${px(inset[1])}`;
  if (editable) {
    // The user's own typing and scrolling stay put; only a change from the
    // model is shown.
    if (document.activeElement !== content && content.value !== (snap.text ?? '')) content.value = snap.text ?? '';
    const previousOffset = previous?.contentOffset;
    if (!previousOffset || previousOffset[1] !== offsetY) content.scrollTop = offsetY;
  } else {
    // A script's text can be long; it is only compared when its snapshot
    // string changed.
    if (!previous || previous.text !== snap.text || !content._filled) {
      setText(content, snap.text ?? '');
      content._filled = true;
    }
    content.style.transition = snap.offsetAnimated ? 'transform 0.3s ease-out' : '';
    content.style.transform = `translate(${-offsetX}px, ${-offsetY}px)`;
  }
  el._offsetY = offsetY;
}

function applyTextField(el, snap) {
  const input = el._content;
  if (document.activeElement !== input && input.value !== (snap.text ?? '')) input.value = snap.text ?? '';
  input.placeholder = snap.placeholder || '';
  input.setAttribute('aria-label', snap.placeholder || spokenName(snap, 'Text'));
  input.style.font = font(snap.fontSize ?? 17);
  input.style.color = rgba(snap.textColor);
  input.disabled = snap.enabled === false;
}

// A control's name for a screen reader, from its view's name:
// "SpeedSlider" says "Speed".
function spokenName(snap, fallback) {
  const words = (snap.name || '').replace(/(Slider|Field|Switch|Button)$/, '').replace(/([a-z])([A-Z])/g, '$1 $2').trim();
  return words ? words[0].toUpperCase() + words.slice(1).toLowerCase() : fallback;
}

function applySlider(el, snap) {
  const input = el._content;
  input.setAttribute('aria-label', spokenName(snap, 'Slider'));
  input.min = String(snap.minimum ?? 0);
  input.max = String(snap.maximum ?? 1);
  input.disabled = snap.enabled === false;
  if (!el._dragging) input.value = String(snap.value ?? 0);
}

function applySwitch(el, snap) {
  el._content.classList.toggle('on', snap.on === true);
  el.classList.toggle('disabled', snap.enabled === false);
}

function applySegments(el, snap) {
  const titles = snap.segments || [];
  const host = el._content;
  while (host.children.length > titles.length) host.lastChild.remove();
  while (host.children.length < titles.length) host.appendChild(document.createElement('div')).className = 'segment';
  titles.forEach((title, index) => {
    const segment = host.children[index];
    setText(segment, title);
    segment.classList.toggle('selected', index === snap.selected);
  });
  el.classList.toggle('disabled', snap.enabled === false);
}

function applyStepper(el, snap) {
  const [minus, plus] = el._content.children;
  minus.classList.toggle('at-limit', snap.value <= snap.minimum);
  plus.classList.toggle('at-limit', snap.value >= snap.maximum);
  el.classList.toggle('disabled', snap.enabled === false);
}

function applyScrollView(el, snap) {
  const [x, y] = snap.contentOffset || [0, 0];
  const [w, h] = snap.contentSize || [0, 0];
  el._content.style.width = px(w);
  el._content.style.height = px(h);
  el._content.style.transform = `translate(${-x}px, ${-y}px)`;
}

// A take's frame is a picture the server keeps ("frame:..."); other
// resources are the page's own.
function applyImageView(el, snap) {
  const image = snap.image;
  el._content.style.backgroundColor = image && image.fill ? rgba(image.fill) : '';
  if (image && image.resource) el._content.dataset.resource = image.resource;
  else delete el._content.dataset.resource;
  // The picture keeps its aspect ratio inside the view (fit) or over it (fill).
  const sizes = { aspectFit: 'contain', aspectFill: 'cover', scaleToFill: '100% 100%' };
  el._content.style.backgroundSize = sizes[snap.contentMode] || '';
  el._content.style.backgroundPosition = 'center';
  el._content.style.backgroundRepeat = 'no-repeat';
  const frame = image && image.resource && image.resource.startsWith('frame:')
    ? `url("/frame?r=${encodeURIComponent(image.resource)}")` : '';
  if (el._content.style.backgroundImage !== frame) el._content.style.backgroundImage = frame;
}

// The camera's live picture behind the prompter's text while a take is
// recorded: the server's MJPEG stream, for as long as the view is shown.
function applyCameraView(el) {
  if (el._camera) return;
  // As the view's own content, it stays first, under any subviews.
  el._camera = el.insertBefore(document.createElement('img'), el.firstChild);
  el._content = el._camera;
  el._camera.className = 'camera-preview';
  el._camera.alt = 'Camera preview';
  el._camera.src = '/camera.mjpeg';
}

// A slider that draws its own track: its filled rectangles under the thumb.
function applySliderDrawing(el, snap) {
  const fills = snap.fills;
  if (!fills) return;
  if (!el._fills) {
    el._fills = el.insertBefore(document.createElement('div'), el._content);
    el._fills.className = 'slider-fills';
    el.classList.add('drawn');
  }
  const host = el._fills;
  while (host.children.length > fills.length) host.lastChild.remove();
  while (host.children.length < fills.length) host.appendChild(document.createElement('div'));
  fills.forEach(([rect, color], index) => {
    const style = host.children[index].style;
    style.left = px(rect[0]);
    style.top = px(rect[1]);
    style.width = px(rect[2]);
    style.height = px(rect[3]);
    style.backgroundColor = rgba(color);
  });
}

function applyActivityIndicator(el, snap) {
  el._content.style.borderTopColor = rgba(snap.color);
  el._content.classList.toggle('spinning', snap.animating === true);
}

function wireControl(el, actions) {
  if (el._wired) return;
  el._wired = true;
  if (el._kind === 'TextField') {
    el._content.addEventListener('input', () => actions.setText(el._path, el._name, el._content.value));
  } else if (el._kind === 'Slider') {
    const input = el._content;
    input.addEventListener('pointerdown', () => { el._dragging = true; });
    // The slider gives the keyboard back when the pointer lifts, so the
    // presenter's keys keep their meaning.
    const release = () => { el._dragging = false; input.blur(); };
    input.addEventListener('pointerup', release);
    input.addEventListener('change', release);
    input.addEventListener('pointercancel', release);
    input.addEventListener('input', () => actions.setValue(el._path, el._name, Number(input.value)));
  }
}

function samePath(a, b) {
  return a && b && a.length === b.length && a.every((v, i) => v === b[i]);
}

function renderView(snap, el, path, context) {
  if (el && el._snap === snap && samePath(el._path, path)) return el;
  const kind = kindOf(snap);
  const previous = el && el._kind === kind ? el._snap : null;
  if (!el || el._kind !== kind) el = createView(kind);
  el._snap = snap;
  el._path = path;
  el._name = snap.name || '';
  if (snap.name) el.dataset.name = snap.name;
  else delete el.dataset.name;
  el.dataset.type = snap.type || 'View';
  applyBase(el, snap);
  switch (kind) {
  case 'Label': applyLabel(el, snap, context.pending); break;
  case 'Button': applyButton(el, snap); break;
  case 'TextView': applyTextView(el, snap, previous, context.actions); break;
  case 'TextField': applyTextField(el, snap); break;
  case 'Slider': applySlider(el, snap); applySliderDrawing(el, snap); break;
  case 'ActivityIndicator': applyActivityIndicator(el, snap); break;
  case 'Switch': applySwitch(el, snap); break;
  case 'SegmentedControl': applySegments(el, snap); break;
  case 'Stepper': applyStepper(el, snap); break;
  case 'ScrollView': applyScrollView(el, snap); break;
  case 'ImageView': applyImageView(el, snap); break;
  default: break;
  }
  if (snap.name === 'CameraView') applyCameraView(el);
  wireControl(el, context.actions);
  renderChildren(el, snap.subviews || [], path, context);
  return el;
}

function renderChildren(el, subviews, path, context) {
  const previous = el._kids || [];
  const next = subviews.map((snap, index) => renderView(snap, previous[index], [...path, index], context));
  const host = el._childHost || el;
  let ref = host === el && el._content ? el._content.nextSibling : host.firstChild;
  for (const child of next) {
    if (child === ref) ref = ref.nextSibling;
    else host.insertBefore(child, ref);
  }
  while (ref) {
    const after = ref.nextSibling;
    ref.remove();
    ref = after;
  }
  el._kids = next;
}

// --- screens, the navigation bar and alerts ----------------------------

// The screens on the display, bottom first: the top of each navigation
// stack, then what is presented over it.
function collectLayers(screen, key, out, navigation) {
  if (!screen) return out;
  if (screen.class === 'NavigationController') {
    const stack = screen.stack || [];
    const index = stack.length - 1;
    if (index >= 0) {
      const top = stack[index];
      const bar = screen.navigationBarHidden ? null : { depth: stack.length, below: stack[index - 1] };
      collectLayers(top, `${key}/${index}:${top.class}`, out, bar);
    }
  } else {
    out.push({ key, screen, bar: navigation });
  }
  if (screen.presented) collectLayers(screen.presented, `${key}^${screen.presented.class}`, out, null);
  return out;
}

function renderNavigationBar(layer, bar, screen, actions) {
  if (!bar) {
    if (layer._bar) layer._bar.remove();
    layer._bar = null;
    return;
  }
  if (!layer._bar) {
    const el = document.createElement('div');
    el.className = 'navbar';
    el.innerHTML = '<div class="navbar-back" role="button"></div><div class="navbar-title"></div>'
      + '<div class="navbar-tools"><button type="button" class="tool-show-here" title="Make this page the reading screen">Show here</button>'
      + '<button type="button" class="tool-full-screen" aria-label="Full screen" title="Full screen (F)">'
      + '<svg width="18" height="18" viewBox="0 0 18 18" fill="none" stroke="currentColor" stroke-width="2" aria-hidden="true">'
      + '<path d="M1 6V1h5M12 1h5v5M17 12v5h-5M6 17H1v-5"/></svg></button></div>';
    el.querySelector('.navbar-back').addEventListener('click', () => actions.back());
    el.querySelector('.tool-show-here').addEventListener('click', () => actions.showHere());
    el.querySelector('.tool-full-screen').addEventListener('click', () => actions.toggleFullScreen());
    layer._bar = el;
  }
  layer.appendChild(layer._bar);
  const back = layer._bar.querySelector('.navbar-back');
  back.style.display = bar.depth > 1 ? '' : 'none';
  setText(back, `\u2039 ${bar.below?.title || 'Back'}`);
  setText(layer._bar.querySelector('.navbar-title'), screen.title || '');
}

function renderScreen(layer, entry, context) {
  const view = entry.screen.view;
  if (view) {
    const root = renderView(view, layer._root, [], context);
    if (root !== layer._root) {
      if (layer._root) layer._root.remove();
      layer.insertBefore(root, layer.firstChild);
      layer._root = root;
    }
  }
  if (entry.screen.class === 'ColorPickerScreen') renderColorPicker(layer, entry.screen, context.actions);
  if (entry.screen.class === 'DocumentPickerScreen') renderDocumentPicker(layer, context.actions);
  if (entry.screen.class === 'PlayerViewController') renderPlayer(layer, entry.screen);
  if (entry.screen.class === 'ViewController') renderEmptyHint(layer, view);
  // A sheet without a close control of its own gets the page's.
  const ownClose = findSnap(view, (snap) => /^(close|done|back)/i.test(snap.name || ''));
  renderSheetGrabber(layer, entry.screen.sheet === true, !ownClose, context.actions);
  renderNavigationBar(layer, entry.bar, entry.screen, context.actions);
}

export class Renderer {
  constructor(windowElement, actions) {
    this.window = windowElement;
    this.actions = actions;
    this.layers = [];
  }

  // The top layer's element, which takes input; none while the system
  // asks a question.
  get topLayer() {
    if (this.prompt) return null;
    return this.layers[this.layers.length - 1] || null;
  }

  render(state) {
    const win = state.window || { width: 390, height: 844 };
    this.window.style.width = px(win.width);
    this.window.style.height = px(win.height);
    const entries = collectLayers(state.root, 'root', [], null);
    const context = { actions: this.actions, pending: [] };
    const next = [];
    entries.forEach((entry, index) => {
      let layer = this.layers[index];
      if (!layer || layer._key !== entry.key) {
        layer = document.createElement('div');
        layer.className = 'layer';
        layer._key = entry.key;
        layer.dataset.screen = entry.screen.class;
      }
      if (layer._screen !== entry.screen) {
        if (entry.screen.class === 'AlertController') renderAlert(layer, entry.screen, this.actions);
        else renderScreen(layer, entry, context);
        layer._screen = entry.screen;
      }
      layer.classList.toggle('covered', index !== entries.length - 1);
      next.push(layer);
    });
    let ref = this.window.firstChild;
    for (const layer of next) {
      if (layer === ref) ref = ref.nextSibling;
      else this.window.insertBefore(layer, ref);
    }
    // The platform's own prompts and notices stay where they are, after the
    // screens: moving a prompt between a press and its release would lose
    // the presenter's tap.
    const overlays = [this.prompt, this.invitation, this.notices];
    while (ref) {
      const after = ref.nextSibling;
      if (!overlays.includes(ref)) ref.remove();
      ref = after;
    }
    this.layers = next;
    this.prompt = renderPermissionPrompt(this.window, this.prompt, state.permissionQuestions, this.actions);
    this.invitation = renderPeerInvitation(this.window, this.invitation, state.peerInvitations, this.actions);
    this.notices = renderNotices(this.window, this.notices, state.notices);
    for (const fit of context.pending) fit();
  }

  // Offsets of the named text views on screen, for measurements.
  textOffsets() {
    const offsets = {};
    for (const el of this.window.querySelectorAll('.view-TextView[data-name]')) offsets[el.dataset.name] = el._offsetY;
    return offsets;
  }
}
