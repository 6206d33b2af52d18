// Layer animations recorded in a view's snapshot, played as CSS keyframe
// animations: a rotation, a scale, a move or a fade, repeated and reversed
// as recorded.

export function matrix(t) {
  return `matrix(${t[0]}, ${t[1]}, ${t[2]}, ${t[3]}, ${t[4]}, ${t[5]})`;
}

// --- layer animations --------------------------------------------------

const keyframeRules = new Map();
let keyframeSheet = null;

function keyframesFor(animation, baseTransform) {
  const base = baseTransform ? `${matrix(baseTransform)} ` : '';
  const path = animation.keyPath || '';
  const value = (v) => {
    if (path.startsWith('transform.rotation')) return `transform: ${base}rotate(${v}rad)`;
    if (path === 'transform.scale') return `transform: ${base}scale(${v})`;
    if (path === 'transform.scale.x') return `transform: ${base}scaleX(${v})`;
    if (path === 'transform.scale.y') return `transform: ${base}scaleY(${v})`;
    if (path === 'transform.translation.x') return `transform: ${base}translateX(${v}px)`;
    if (path === 'transform.translation.y') return `transform: ${base}translateY(${v}px)`;
    if (path === 'opacity') return `opacity: ${v}`;
    return null;
  };
  const from = value(animation.from);
  const to = value(animation.to);
  if (from === null || to === null) return null;
  const body = `{ from { ${from}; } to { ${to}; } }`;
  let name = keyframeRules.get(body);
  if (!name) {
    name = `cw-anim-${keyframeRules.size}`;
    keyframeRules.set(body, name);
    if (!keyframeSheet) {
      const style = document.createElement('style');
      document.head.appendChild(style);
      keyframeSheet = style.sheet;
    }
    keyframeSheet.insertRule(`@keyframes ${name} ${body}`, keyframeSheet.cssRules.length);
  }
  return name;
}

const TIMING = {
  linear: 'linear',
  easeIn: 'ease-in',
  easeOut: 'ease-out',
  easeInEaseOut: 'ease-in-out',
  default: 'ease',
};

export function animationCss(snap) {
  if (!snap.animations || snap.animations.length === 0) return '';
  const parts = [];
  for (const animation of snap.animations) {
    const name = keyframesFor(animation, snap.transform);
    if (!name) continue;
    // A repeat count too large for JSON (infinity) arrives as null.
    const repeat = animation.repeatCount;
    const endless = repeat === null || repeat === undefined || repeat > 1e9;
    const cycles = Math.max(1, repeat || 1) * (animation.autoreverses ? 2 : 1);
    const iterations = endless ? 'infinite' : String(cycles);
    const direction = animation.autoreverses ? 'alternate' : 'normal';
    const timing = TIMING[animation.timing] || 'linear';
    parts.push(`${name} ${animation.duration}s ${timing} 0s ${iterations} ${direction}`);
  }
  return parts.join(', ');
}
