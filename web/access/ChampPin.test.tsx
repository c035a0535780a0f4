import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { ChampPin } from './ChampPin';

it.each([
  [undefined, 'off'],
  ['new-password', 'new-password'],
])('autoComplete %s from the caller gives %s, and only digits are kept', async (demande, attendu) => {
  const onChange = vi.fn();
  render(<ChampPin aria-label="PIN" valeur="" onChange={onChange} autoComplete={demande} />);
  const champ = screen.getByLabelText('PIN');
  expect(champ).toHaveAttribute('autocomplete', attendu);
  await userEvent.type(champ, '4a');
  expect(onChange).toHaveBeenLastCalledWith('');
  expect(onChange).toHaveBeenCalledWith('4');
});
