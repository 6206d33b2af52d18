// The platform's alerts and action sheets: a title, a message, text fields
// and the actions, drawn as the system draws them. A choice goes back as
// an automation command with what the fields hold.

const KEYBOARDS = { numberPad: 'numeric', emailAddress: 'email', url: 'url' };

export function renderAlert(layer, alert, actions) {
  const shape = JSON.stringify([alert.alertTitle, alert.message, alert.style, alert.actions, (alert.textFields || []).map((f) => [f.placeholder, f.keyboard])]);
  const sheet = alert.style === 'actionSheet';
  if (layer._shape !== shape) {
    layer._shape = shape;
    layer.textContent = '';
    layer.classList.add('alert-layer');
    const backdrop = layer.appendChild(document.createElement('div'));
    backdrop.className = 'backdrop';
    // A tap beside an action sheet picks its cancel action.
    if (sheet) backdrop.addEventListener('click', () => actions.cancelAlert());
    const box = layer.appendChild(document.createElement('div'));
    box.className = sheet ? 'sheet' : 'alert';
    box.setAttribute('role', 'alertdialog');
    const head = box.appendChild(document.createElement('div'));
    head.className = 'alert-head';
    if (alert.alertTitle) head.appendChild(document.createElement('div')).className = 'alert-title';
    if (alert.message) head.appendChild(document.createElement('div')).className = 'alert-message';
    if (alert.alertTitle) head.querySelector('.alert-title').textContent = alert.alertTitle;
    if (alert.message) head.querySelector('.alert-message').textContent = alert.message;
    layer._fields = (alert.textFields || []).map((field, index) => {
      const input = head.appendChild(document.createElement('input'));
      input.className = 'alert-field';
      input.placeholder = field.placeholder || '';
      if (KEYBOARDS[field.keyboard]) input.inputMode = KEYBOARDS[field.keyboard];
      input.addEventListener('input', () => actions.alertText(index, input.value));
      input.addEventListener('keydown', (event) => {
        if (event.key !== 'Enter') return;
        const preferred = (alert.actions || []).find((a) => a.style !== 'cancel' && a.enabled !== false);
        if (preferred) actions.answer(layer._fields.map((f) => f.value), preferred.title);
      });
      return input;
    });
    const list = sheet ? box : box.appendChild(document.createElement('div'));
    const buttons = alert.actions || [];
    if (!sheet) list.className = buttons.length === 2 ? 'alert-actions side-by-side' : 'alert-actions';
    const ordered = sheet ? [...buttons.filter((a) => a.style !== 'cancel'), ...buttons.filter((a) => a.style === 'cancel')] : buttons;
    for (const action of ordered) {
      const button = list.appendChild(document.createElement('div'));
      button.className = `alert-action ${action.style || 'default'}`;
      button.setAttribute('role', 'button');
      button.dataset.action = action.title;
      button.textContent = action.title;
      if (action.enabled === false) button.classList.add('disabled');
      else button.addEventListener('click', () => actions.answer(layer._fields.map((f) => f.value), action.title));
    }
    if (layer._fields[0]) setTimeout(() => layer._fields[0].focus(), 0);
  }
  (alert.textFields || []).forEach((field, index) => {
    const input = layer._fields[index];
    if (input && document.activeElement !== input && input.value !== (field.text ?? '')) input.value = field.text ?? '';
  });
}
